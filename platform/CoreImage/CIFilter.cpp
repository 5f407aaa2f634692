#include "CoreImage/CIFilter.h"

#include <algorithm>
#include <stdexcept>

#include "CoreImage/CIFilterDefinition.h"

namespace {

bool holdsKind(const CIValue& value, CIInputKind kind) {
    switch (kind) {
    case CIInputKind::Number: return std::holds_alternative<NSNumber>(value);
    case CIInputKind::Color: return std::holds_alternative<CIColor>(value);
    case CIInputKind::Vector: return std::holds_alternative<CIVector>(value);
    case CIInputKind::Image: {
        const auto* image = std::get_if<std::shared_ptr<CIImage>>(&value);
        return image && *image;
    }
    case CIInputKind::AttributedString: return std::holds_alternative<NSAttributedString>(value);
    }
    return false;
}

}  // namespace

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
    const CIFilterDefinition* definition = findFilterDefinition(name);
    if (!definition) return nullptr;
    return std::make_shared<CIFilter>(*definition);
}

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name, const CIDictionary& inputParameters) {
    auto filter = filterWithName(name);
    if (filter)
        for (const auto& [key, value] : inputParameters) filter->setValue(value, key);
    return filter;
}

CIFilter::CIFilter(const CIFilterDefinition& definition) : definition_(definition) { setDefaults(); }

const std::string& CIFilter::name() const { return definition_.name; }

void CIFilter::setValue(const CIValue& value, const std::string& key) {
    const auto input = std::find_if(definition_.inputs.begin(), definition_.inputs.end(),
                                    [&](const CIFilterInput& i) { return i.key == key; });
    if (input == definition_.inputs.end())
        throw std::invalid_argument(definition_.name + ": no input named \"" + key + "\"");
    if (!std::holds_alternative<std::monostate>(value) && !holdsKind(value, input->kind))
        throw std::invalid_argument(definition_.name + ": wrong kind of value for \"" + key + "\"");
    values_[key] = value;
}

CIValue CIFilter::valueForKey(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? CIValue{} : it->second;
}

void CIFilter::setDefaults() {
    for (const CIFilterInput& input : definition_.inputs) values_[input.key] = input.defaultValue;
}

std::shared_ptr<CIImage> CIFilter::outputImage() const {
    const CIFilterValues values(values_);
    for (const CIFilterInput& input : definition_.inputs)
        if (!values.has(input.key)) return nullptr;
    return definition_.makeOutput(values);
}
