// How a filter is declared: its name, its inputs (key, kind, default) and the function that
// builds its output recipe from complete input values. Each filter file defines one of these;
// CIFilterRegistry.cpp lists them all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CoreImage/CIImage.h"
#include "CoreImage/CIValue.h"

enum class CIInputKind { Number, Color, Vector, Image, AttributedString };

struct CIFilterInput {
    std::string key;
    CIInputKind kind;
    CIValue defaultValue;  // std::monostate: no default, the input is required
};

// The input values of one filter, every key of the definition present (nil where unset).
class CIFilterValues {
public:
    explicit CIFilterValues(const CIDictionary& values) : values_(values) {}

    bool has(const std::string& key) const;
    double number(const std::string& key) const;
    CIColor color(const std::string& key) const;
    CIVector vector(const std::string& key) const;
    const std::shared_ptr<CIImage>& image(const std::string& key) const;
    const NSAttributedString& attributedString(const std::string& key) const;

private:
    const CIDictionary& values_;
};

struct CIFilterDefinition {
    std::string name;
    std::vector<CIFilterInput> inputs;
    // Called only when every input is set; gives nothing when the filter cannot make an image.
    std::shared_ptr<CIImage> (*makeOutput)(const CIFilterValues& values);
};

// The definition registered under name, or null.
const CIFilterDefinition* findFilterDefinition(const std::string& name);
// All registered filter names, in registry order.
std::vector<std::string> registeredFilterNames();
