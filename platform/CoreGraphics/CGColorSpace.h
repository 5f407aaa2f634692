// Colour spaces. Everything here is device RGB with no colour management, so a colour space is
// only a named token that callers pass along. Header-only.
#pragma once

#include <memory>
#include <string>

struct CGColorSpace {
    std::string name;
};
using CGColorSpaceRef = std::shared_ptr<const CGColorSpace>;

inline CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    return std::make_shared<const CGColorSpace>(CGColorSpace{"kCGColorSpaceDeviceRGB"});
}
