// Decoding and re-encoding a 1920x1080, 30 fps, 10 s clip with AAC audio and no effect: the floor
// that applying the effect is measured against. Wall time is the figure; CPU is the whole
// process (all threads), steadier than wall time on a busy machine.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "TestClip.h"
#include "host/video/VideoReader.h"
#include "host/video/VideoWriter.h"

namespace {

const char* const kPresets[] = {"veryfast", "ultrafast", "superfast", "faster", "medium"};

// Generated once and kept in the temp folder for later runs; the name changes with the content.
std::filesystem::path benchmarkClip() {
    const auto path = std::filesystem::temp_directory_path() / "vexilo-bench-1080p30-10s-v1.mp4";
    if (!std::filesystem::exists(path)) {
        TestClipSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.frameRate = {30, 1};
        spec.frames = 300;
        spec.videoEncoder = "libx264";
        spec.textured = true;
        const auto partial = std::filesystem::path(path).concat("." + std::to_string(getpid()) + ".part.mp4");
        makeTestClip(partial, spec);
        std::filesystem::rename(partial, path);
    }
    return path;
}

void BM_Decode(benchmark::State& state) {
    const auto clip = benchmarkClip();
    std::int64_t frames = 0;
    for (auto _ : state) {
        VideoReader reader(clip);
        VideoFrame frame;
        while (reader.read(frame)) ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Arguments: index into kPresets, encoder threads (0: the encoder's choice). {0, 0} is the
// writer's default.
void BM_DecodeReencode(benchmark::State& state) {
    const auto clip = benchmarkClip();
    const auto output = std::filesystem::temp_directory_path() / "vexilo-bench-reencoded.mp4";
    const char* preset = kPresets[state.range(0)];
    std::int64_t frames = 0;
    for (auto _ : state) {
        VideoReader reader(clip);
        VideoWriterSettings settings = VideoWriterSettings::matching(reader.info());
        settings.preset = preset;
        settings.threads = static_cast<int>(state.range(1));
        VideoWriter writer(output, settings);
        VideoFrame frame;
        while (reader.read(frame)) writer.write(frame);
        writer.finish();
        frames += writer.framesWritten();
    }
    state.SetLabel(std::string(preset) + ", " + (state.range(1) ? std::to_string(state.range(1)) : "auto") + " threads");
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
    std::filesystem::remove(output);
}

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kSecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DecodeReencode)
    ->Args({0, 0})
    ->Args({0, 4})
    ->Args({0, 8})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
