// The base of Vision requests: a completion handler, a revision and the results of the last
// perform. A request handler runs the request and then calls its completion handler on the
// calling thread, before the perform returns. Results are absent before the first perform and
// after a failed one; a perform that finds nothing gives an empty list.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "Vision/VNObservation.h"

namespace vn {
struct PerformContext;
}

inline const std::string VNErrorDomain = "VNErrorDomain";
enum VNErrorCode : std::int64_t {
    VNErrorInvalidFormat = 2,
    VNErrorOperationFailed = 3,
    VNErrorInvalidOperation = 12,
    VNErrorInvalidImage = 13,
    VNErrorInvalidArgument = 14,
    VNErrorInvalidModel = 15,
    VNErrorUnsupportedRevision = 16,
};

class VNRequest;
// error is null when the request succeeded.
using VNRequestCompletionHandler = std::function<void(const std::shared_ptr<VNRequest>& request, const NSError* error)>;

class VNRequest : public NSObject {
public:
    const VNRequestCompletionHandler& completionHandler() const { return completionHandler_; }
    std::size_t revision() const { return revision_; }
    // Any value is kept; an unsupported one makes the perform fail.
    void setRevision(std::size_t revision) { revision_ = revision; }
    const std::optional<std::vector<std::shared_ptr<VNObservation>>>& results() const { return results_; }

    // Stand-in, for the request handlers: runs the request on one frame (throws vn::EngineError)
    // and stores what it found.
    virtual std::vector<std::shared_ptr<VNObservation>> perform(vn::PerformContext& context) = 0;
    void setResults(std::optional<std::vector<std::shared_ptr<VNObservation>>> results) { results_ = std::move(results); }

protected:
    VNRequest(VNRequestCompletionHandler completionHandler, std::size_t defaultRevision)
        : completionHandler_(std::move(completionHandler)), revision_(defaultRevision) {}

private:
    VNRequestCompletionHandler completionHandler_;
    std::size_t revision_;
    std::optional<std::vector<std::shared_ptr<VNObservation>>> results_;
};
