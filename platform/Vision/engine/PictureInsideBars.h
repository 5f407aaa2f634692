// Letterbox and pillarbox bars: rows and columns at the frame's edges that are one flat colour
// across their whole length hold no face, so the detector leaves them out of its passes.
#pragma once

#include <opencv2/core/types.hpp>

#include "Vision/engine/UprightImage.h"

namespace vn {

// The rectangle of `image` left once the flat rows and columns at its edges are taken off; empty
// when the whole frame is flat. Converts only the lines it looks at, not the whole frame.
cv::Rect pictureInsideBars(UprightImage& image);

}  // namespace vn
