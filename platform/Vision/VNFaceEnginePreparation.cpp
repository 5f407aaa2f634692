#include "Vision/VNFaceEnginePreparation.h"

#include <tbb/parallel_invoke.h>

#include "Vision/engine/VNEngines.h"

namespace {

// A failure stays with the engine, for its first request to report.
template <class Engine>
void prepare(Engine& engine) {
    try {
        engine.prepare();
    } catch (...) {
    }
}

}  // namespace

VNFaceEnginePreparation::VNFaceEnginePreparation()
    : reading_([engines = vn::currentEngines()] {
          tbb::parallel_invoke([&] { prepare(*engines.faces); }, [&] { prepare(*engines.landmarks); });
      }) {}

VNFaceEnginePreparation::~VNFaceEnginePreparation() { reading_.join(); }
