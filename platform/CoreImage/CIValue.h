// The values that filter inputs and image options hold (the platform's `id`): nothing (nil),
// a number, a colour, a vector, an image, an attributed string or a colour space.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "CoreGraphics/CGColorSpace.h"
#include "CoreImage/CIColor.h"
#include "CoreImage/CIVector.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/PlistValue.h"

class CIImage;

using CIValue = std::variant<std::monostate, NSNumber, CIColor, CIVector, std::shared_ptr<CIImage>, NSAttributedString,
                             CGColorSpaceRef>;
using CIDictionary = std::map<std::string, CIValue>;

inline CIValue CINumber(double v) { return NSNumber::numberWithDouble(v); }
