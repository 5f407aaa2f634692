#include "Vision/engine/FrontalFaceDetector.h"

#include <cstddef>
#include <sstream>
#include <string>

namespace vn {

extern const unsigned char kFrontalFaceDetectorBytes[];
extern const std::size_t kFrontalFaceDetectorSize;

dlib::frontal_face_detector frontalFaceDetector() {
    std::istringstream in(
        std::string(reinterpret_cast<const char*>(kFrontalFaceDetectorBytes), kFrontalFaceDetectorSize));
    dlib::frontal_face_detector detector;
    dlib::deserialize(detector, in);
    return detector;
}

}  // namespace vn
