#include "Vision/engine/VNEngines.h"

#include <mutex>

#include "Vision/engine/ModelEngines.h"
#include "Vision/engine/ModelPaths.h"

namespace vn {
namespace {

std::mutex installedMutex;
Engines installed;

}  // namespace

Engines realEngines() {
    static const Engines engines = [] {
        auto faces = std::make_shared<ModelFaceRectangleEngine>(faceModelPath(), faceRuntimePath());
        return Engines{faces, std::make_shared<ModelLandmarkEngine>(landmarkModelPath()),
                       std::make_shared<ModelTrackerEngine>(faces)};
    }();
    return engines;
}

// Engines a test left unset stay the real ones.
Engines currentEngines() {
    Engines current;
    {
        std::lock_guard lock(installedMutex);
        current = installed;
    }
    if (current.faces && current.landmarks && current.trackers) return current;
    const Engines real = realEngines();
    if (!current.faces) current.faces = real.faces;
    if (!current.landmarks) current.landmarks = real.landmarks;
    if (!current.trackers) current.trackers = real.trackers;
    return current;
}

Engines installEngines(Engines engines) {
    std::lock_guard lock(installedMutex);
    std::swap(installed, engines);
    return engines;
}

}  // namespace vn
