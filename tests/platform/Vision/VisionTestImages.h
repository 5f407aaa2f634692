// Pixel buffers and pictures for the Vision tests: real pictures from the OpenCV example data and
// buffers holding a picture in a chosen orientation.
#pragma once

#include <string>

#include <opencv2/core/mat.hpp>

#include "CoreVideo/CVPixelBuffer.h"
#include "Vision/CGImagePropertyOrientation.h"

namespace vision_test {

std::string exampleDataPath(const std::string& name);  // /usr/share/doc/opencv-doc/examples/data/...
cv::Mat loadPicture(const std::string& name);          // BGR; empty when missing

// A 'BGRA' buffer whose stored rows, read with `orientation`, show the upright BGR picture.
CVPixelBufferRef pixelBufferShowing(const cv::Mat& uprightBGR,
                                    CGImagePropertyOrientation orientation = kCGImagePropertyOrientationUp);
// A plain grey buffer of the given size.
CVPixelBufferRef blankPixelBuffer(int width = 64, int height = 48);

}  // namespace vision_test
