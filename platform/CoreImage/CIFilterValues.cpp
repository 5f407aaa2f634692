#include <cassert>

#include "CoreImage/CIFilterDefinition.h"

bool CIFilterValues::has(const std::string& key) const {
    const auto it = values_.find(key);
    return it != values_.end() && !std::holds_alternative<std::monostate>(it->second);
}

double CIFilterValues::number(const std::string& key) const {
    assert(has(key));
    return std::get<NSNumber>(values_.at(key)).doubleValue();
}

CIColor CIFilterValues::color(const std::string& key) const { return std::get<CIColor>(values_.at(key)); }

CIVector CIFilterValues::vector(const std::string& key) const { return std::get<CIVector>(values_.at(key)); }

const std::shared_ptr<CIImage>& CIFilterValues::image(const std::string& key) const {
    return std::get<std::shared_ptr<CIImage>>(values_.at(key));
}

const NSAttributedString& CIFilterValues::attributedString(const std::string& key) const {
    return std::get<NSAttributedString>(values_.at(key));
}
