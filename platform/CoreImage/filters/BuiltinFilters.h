// The built-in filters, one definition per file; CIFilterRegistry.cpp lists them.
#pragma once

#include "CoreImage/CIFilterDefinition.h"

const CIFilterDefinition& radialGradientFilter();
const CIFilterDefinition& sourceOverCompositingFilter();
const CIFilterDefinition& sourceInCompositingFilter();
const CIFilterDefinition& blendWithMaskFilter();
const CIFilterDefinition& gaussianBlurFilter();
const CIFilterDefinition& constantColorGeneratorFilter();
const CIFilterDefinition& pixellateFilter();
const CIFilterDefinition& bumpDistortionFilter();
const CIFilterDefinition& attributedTextImageGeneratorFilter();
