// Where the engines find their models. The face model lies under the models folder, a build
// setting that the environment variable VEXILO_MODELS_DIR overrides at run time; the landmark
// model is the one the system's dlib data package installs (VEXILO_LANDMARK_MODEL overrides).
#pragma once

#include <string>

namespace vn {

std::string faceModelPath();
std::string landmarkModelPath();

}  // namespace vn
