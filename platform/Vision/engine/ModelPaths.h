// Where the engines find their models. The face model and the ONNX Runtime library that runs it
// lie under the models folder, a build setting that the environment variable VEXILO_MODELS_DIR
// overrides at run time; the face model is the one that scripts/widen-face-model.py makes beside
// the downloaded one. The landmark model is the one the system's dlib data package installs
// (VEXILO_LANDMARK_MODEL overrides).
#pragma once

#include <string>

namespace vn {

std::string faceModelPath();
std::string faceRuntimePath();
std::string landmarkModelPath();

}  // namespace vn
