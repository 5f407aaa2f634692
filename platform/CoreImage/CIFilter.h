// Core Image filters made by name. A filter holds its input values and builds its output image
// (a recipe) on request; it is a mutable object for one thread at a time, while the images it
// makes are immutable and shared freely.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CoreImage/CIImage.h"
#include "CoreImage/CIValue.h"

struct CIFilterDefinition;

// Input keys of the built-in filters.
inline const std::string kCIInputImageKey = "inputImage";
inline const std::string kCIInputBackgroundImageKey = "inputBackgroundImage";
inline const std::string kCIInputMaskImageKey = "inputMaskImage";
inline const std::string kCIInputRadiusKey = "inputRadius";
inline const std::string kCIInputScaleKey = "inputScale";
inline const std::string kCIInputCenterKey = "inputCenter";
inline const std::string kCIInputColorKey = "inputColor";

class CIFilter {
public:
    // The filter with that name, its inputs at their defaults; nothing for an unknown name.
    static std::shared_ptr<CIFilter> filterWithName(const std::string& name);
    // The same, then each given parameter set with setValue.
    static std::shared_ptr<CIFilter> filterWithName(const std::string& name, const CIDictionary& inputParameters);

    explicit CIFilter(const CIFilterDefinition& definition);

    const std::string& name() const;

    // Sets an input; std::monostate clears it. Throws std::invalid_argument naming the filter
    // when the key is not one of its inputs or the value is of the wrong kind (the platform
    // raises an exception for both).
    void setValue(const CIValue& value, const std::string& key);
    CIValue valueForKey(const std::string& key) const;
    void setDefaults();

    // The output recipe; nothing while a required input is unset or when the filter cannot
    // make an image of its inputs.
    std::shared_ptr<CIImage> outputImage() const;

private:
    const CIFilterDefinition& definition_;
    CIDictionary values_;
};
