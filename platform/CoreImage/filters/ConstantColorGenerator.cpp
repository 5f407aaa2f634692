// CIConstantColorGenerator: inputColor everywhere, infinite extent. Reads no input.
#include "CoreImage/CIFilter.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {
std::shared_ptr<CIImage> makeOutput(const CIFilterValues& v) { return CIImage::imageWithColor(v.color(kCIInputColorKey)); }
}  // namespace

const CIFilterDefinition& constantColorGeneratorFilter() {
    static const CIFilterDefinition definition{
        "CIConstantColorGenerator", {{kCIInputColorKey, CIInputKind::Color, {}}}, makeOutput};
    return definition;
}
