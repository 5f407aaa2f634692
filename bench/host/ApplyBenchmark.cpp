// `vexilo apply` with the default settings against decoding and re-encoding the same clip with
// the same settings and no effect, on a generated 1920×1080, 30 fps, 10 s clip. Reports frames
// per second and the process's peak resident memory after each run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "TestClip.h"
#include "host/cli/Commands.h"
#include "host/cli/VideoClip.h"
#include "host/video/VideoWriter.h"

namespace {
constexpr int kFrames = 300;

const TempFolder& folder() {
    static TempFolder f;
    return f;
}

const std::filesystem::path& clip() {
    static const std::filesystem::path path = [] {
        TestClipSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.frameRate = {30, 1};
        spec.frames = kFrames;
        spec.textured = true;
        spec.videoEncoder = "libx264";
        auto p = folder() / "clip.mp4";
        // Made in a child process, so its encoder's memory stays out of the figures.
        const pid_t child = fork();
        if (child == 0) {
            makeTestClip(p, spec);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return p;
    }();
    return path;
}

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void DecodeAndReencode(benchmark::State& state) {
    clip();  // made before the clock runs
    for (auto _ : state) {
        VideoClip in(clip());
        VideoWriterSettings settings = VideoWriterSettings::matching(in.info());
        VideoWriter out(folder() / "copy.mp4", settings);
        VideoFrame frame;
        std::string error;
        while (in.readFrame(&frame, &error) == FrameRead::Frame) out.write(frame);
        out.finish();
    }
    reportPeakMemory(state);
}

void Apply(benchmark::State& state) {
    clip();
    CommandLine cl;
    cl.command = Command::Apply;
    cl.input = clip().string();
    cl.output = (folder() / "applied.mp4").string();
    cl.quiet = true;
    std::FILE* devnull = std::fopen("/dev/null", "w");
    for (auto _ : state) runCommand(cl, devnull);
    std::fclose(devnull);
    reportPeakMemory(state);
}
}  // namespace

BENCHMARK(DecodeAndReencode)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(Apply)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
