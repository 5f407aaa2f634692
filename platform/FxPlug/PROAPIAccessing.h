// The host's API manager: hands out the host's interfaces by protocol. An interface is an object
// of a class derived from FxHostAPI; the answer may be nothing, or an object that does not
// implement the protocol asked for.
#pragma once

#include <memory>
#include <string>

struct Protocol {
    const char* name;
};

class FxHostAPI {
public:
    virtual ~FxHostAPI() = default;
};

class PROAPIAccessing {
public:
    virtual ~PROAPIAccessing() = default;
    virtual std::shared_ptr<FxHostAPI> apiForProtocol(Protocol protocol) = 0;
};

// The interface P from manager, or null when there is no manager, the host answers nothing, or
// the answer does not implement P. P declares `static constexpr Protocol protocol`.
template <class P>
std::shared_ptr<P> apiForProtocol(const std::shared_ptr<PROAPIAccessing>& manager) {
    if (!manager) return nullptr;
    return std::dynamic_pointer_cast<P>(manager->apiForProtocol(P::protocol));
}
