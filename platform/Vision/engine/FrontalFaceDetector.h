// dlib's frontal HOG face detector, read from its serialised bytes made at build time
// (tools/SerialiseFrontalFaceDetector.cpp) instead of unpacked from dlib's compressed copy:
// the same detector in milliseconds rather than a third of a second.
#pragma once

#include <dlib/image_processing/frontal_face_detector.h>

namespace vn {

dlib::frontal_face_detector frontalFaceDetector();

}  // namespace vn
