// The one exported symbol of a dlib engine module (DlibEngineModule.h).
#include "Vision/engine/DlibEngineModule.h"

#include "Vision/engine/DlibEngines.h"

namespace vn {
namespace {

// Each call makes a new engine, owned by the caller.
class Factory final : public DlibEngineFactory {
public:
    std::unique_ptr<GrayFaceDetector> hogFaceDetector() const override { return std::make_unique<HogFaceDetector>(); }
    std::unique_ptr<ShapePredictor> shapePredictor(const std::string& modelPath) const override {
        return std::make_unique<ShapePredictorLandmarks>(modelPath);
    }
    std::unique_ptr<ObjectTrackerEngine> correlationTracker(std::shared_ptr<FaceRectangleEngine> faces) const override {
        return std::make_unique<CorrelationTrackerEngine>(std::move(faces));
    }
};

}  // namespace
}  // namespace vn

// The function-local static is built on the first call; every later call returns the same factory,
// which lasts until the process exits.
extern "C" __attribute__((visibility("default"))) const vn::DlibEngineFactory* vx_dlib_engines_2() {
    static const vn::Factory factory;
    return &factory;
}
