// Finds the faces of a frame: face observations with boxes, no landmarks. Revision 3 runs the
// neural face detector, revisions 1 and 2 the older HOG detector; the default is the newest
// revision of the running system (3 from release 12 on, 2 before).
#pragma once

#include "Vision/VNRequest.h"

class VNDetectFaceRectanglesRequest : public VNRequest {
public:
    explicit VNDetectFaceRectanglesRequest(VNRequestCompletionHandler completionHandler = {});
    static std::size_t defaultRevision();

    std::vector<std::shared_ptr<VNObservation>> perform(vn::PerformContext& context) override;
};
