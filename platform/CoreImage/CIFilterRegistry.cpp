#include <array>
#include <functional>

#include "CoreImage/CIFilterDefinition.h"
#include "CoreImage/filters/BuiltinFilters.h"

namespace {
const std::array<std::reference_wrapper<const CIFilterDefinition>, 9>& registry() {
    static const std::array<std::reference_wrapper<const CIFilterDefinition>, 9> filters{
        radialGradientFilter(),   sourceOverCompositingFilter(),  sourceInCompositingFilter(),
        blendWithMaskFilter(),    gaussianBlurFilter(),           constantColorGeneratorFilter(),
        pixellateFilter(),        bumpDistortionFilter(),         attributedTextImageGeneratorFilter(),
    };
    return filters;
}
}  // namespace

const CIFilterDefinition* findFilterDefinition(const std::string& name) {
    for (const CIFilterDefinition& definition : registry())
        if (definition.name == name) return &definition;
    return nullptr;
}

std::vector<std::string> registeredFilterNames() {
    std::vector<std::string> names;
    for (const CIFilterDefinition& definition : registry()) names.push_back(definition.name);
    return names;
}
