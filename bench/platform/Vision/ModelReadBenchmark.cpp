// Reading the 68-point landmark model (about 100 MB), which every analysis waits for at its start:
// dlib's own reader against the landmark stage's (the same values, tested); x_dlib is the stage's
// time over dlib's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

#include <dlib/image_processing/shape_predictor.h>

#include "Vision/engine/ModelPaths.h"
#include "Vision/engine/PrefetchingShapePredictor.h"

namespace {

void BM_LandmarkModelRead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration dlibTime{}, ownTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            dlib::shape_predictor predictor;
            dlib::deserialize(vn::landmarkModelPath()) >> predictor;
        }
        dlibTime += Clock::now() - start;
        start = Clock::now();
        {
            vn::PrefetchingShapePredictor predictor;
            std::ifstream file(vn::landmarkModelPath(), std::ios::binary);
            vn::DlibSerialReader in(file);
            read(in, predictor);
        }
        ownTime += Clock::now() - start;
    }
    const double iterations = double(state.iterations());
    state.counters["dlib_ms"] = std::chrono::duration<double, std::milli>(dlibTime).count() / iterations;
    state.counters["own_ms"] = std::chrono::duration<double, std::milli>(ownTime).count() / iterations;
    state.counters["x_dlib"] = std::chrono::duration<double>(ownTime) / std::chrono::duration<double>(dlibTime);
}
BENCHMARK(BM_LandmarkModelRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
