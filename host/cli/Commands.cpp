#include "host/cli/Commands.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <malloc.h>

#include "Foundation/NSBundle.h"
#include "FxPlug/FxPrincipal.h"
#include "host/cli/Interruption.h"
#include "host/cli/ParameterListing.h"
#include "host/cli/ParameterText.h"
#include "host/cli/ProgressBar.h"
#include "host/cli/RenderPipeline.h"
#include "host/cli/VideoClip.h"
#include "host/core/EffectSession.h"
#include "plugin/FxMyParaameter.h"

namespace fs = std::filesystem;

namespace {
// The effect's bundle: VEXILO_PLUGIN_BUNDLE from the environment, else the one built with us.
std::string pluginBundlePath() {
    const char* env = std::getenv("VEXILO_PLUGIN_BUNDLE");
    return env && *env ? env : VEXILO_DEFAULT_PLUGIN_BUNDLE;
}

std::unique_ptr<EffectSession> startEffect() {
    const std::string bundle = pluginBundlePath();
    if (!NSBundle::bundleWithPath(bundle)) throw std::runtime_error("the effect's bundle is missing: " + bundle);
    NSBundle::setMainBundlePath(bundle);
    const auto classes = FxPrincipal::principalClassNames();
    const std::string className = classes.empty() ? "VexiloPlugIn" : classes.front();
    std::string error;
    auto session = EffectSession::create(className, &error);
    if (!session) throw std::runtime_error("cannot start the effect: " + error);
    return session;
}

void applyParameters(EffectSession& session, const std::vector<std::string>& texts) {
    // Every value is checked before the first one is set.
    const auto definitions = session.parameters().definitions();
    std::vector<ParameterAssignment> assignments;
    for (const std::string& text : texts) assignments.push_back(parseAssignment(text, definitions));
    for (const ParameterAssignment& a : assignments) {
        std::string error;
        if (!session.setParameterValue(a.parameterID, a.value, kCMTimeZero, &error)) throw UsageError(error);
    }
}

void refuseOverwritingInput(const CommandLine& cl) {
    std::error_code ec;
    if (!cl.output.empty() && fs::equivalent(cl.input, cl.output, ec))
        throw UsageError("the output " + cl.output + " is the input; choose another name");
}

void analyse(EffectSession& session, const std::string& input, bool quiet) {
    const FxMyParaameter ids;
    session.analysis().setClip(videoClipOpener(input));
    std::string error;
    if (!session.pressButton(ids.sb_PushButton_ID, &error)) throw std::runtime_error(error);

    ProgressBar bar("Analysing", !quiet);
    AnalysisPassOptions options;
    options.cancel = &interruptionRequested();
    options.onFrame = [&](std::int64_t frames) {
        // The effect reports its progress through its progress parameter.
        auto progress = session.parameters().valueAt(ids.sb_progress_ID, kCMTimeZero);
        bar.update(progress ? progress->numbers[0] : 0, frames);
    };
    auto result = session.runRequestedAnalysis(options);
    if (!result) throw std::runtime_error("the effect did not start an analysis");
    if (result->status == AnalysisPassResult::Status::Cancelled) throw Interrupted();
    if (result->status == AnalysisPassResult::Status::Failed)
        throw std::runtime_error("the analysis failed: " + result->error);
    bar.update(1, result->framesAnalysed);
    bar.finish();
    // The pass freed its decoder and frames; hand that memory back before the render pass
    // (measured: 40 MB off the peak of apply).
    malloc_trim(0);
}

std::int64_t render(EffectSession& session, VideoClip& clip, VideoWriter& writer, const CommandLine& cl) {
    ProgressBar bar("Rendering", !cl.quiet);
    const double expected = static_cast<double>(clip.expectedFrames());
    std::int64_t frames = 0;
    RenderOptions options;
    options.threads = cl.threads > 0 ? cl.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    options.cancel = &interruptionRequested();
    options.onFrame = [&](std::int64_t written) {
        frames = written;
        bar.update(written / expected, written);
    };
    if (!renderClip(session, clip, writer, options)) throw Interrupted();
    if (interruptionRequested()) throw Interrupted();
    writer.finish();
    bar.update(1, frames);
    bar.finish();
    return frames;
}
}  // namespace

VideoWriterSettings outputSettings(const CommandLine& cl, const VideoInfo& input) {
    // libx264 picks 1.5 threads a core and holds some 22 MB each at 1080p; beyond 6 it gains
    // little speed here while the effect's renders share the cores.
    constexpr int kEncoderThreads = 6;
    VideoWriterSettings settings = VideoWriterSettings::matching(input);
    settings.crf = cl.crf;
    settings.preset = cl.preset;
    settings.threads = kEncoderThreads;
    return settings;
}

int runCommand(const CommandLine& cl, std::FILE* out) {
    if (cl.command == Command::Help) {
        std::fputs(kUsage, out);
        return 0;
    }
    auto session = startEffect();
    const bool analyses = cl.command == Command::Apply || cl.command == Command::Analyze;
    const bool writesVideo = cl.command == Command::Apply || cl.command == Command::Render;
    if (cl.project && (!analyses || fs::exists(*cl.project))) {
        std::string error;
        if (!session->loadProject(*cl.project, &error)) throw std::runtime_error(error);
    }
    applyParameters(*session, cl.parameters);
    if (cl.command == Command::Params) {
        printParameterTable(session->parameters(), out);
        return 0;
    }

    refuseOverwritingInput(cl);
    VideoClip clip(cl.input);
    std::optional<VideoWriter> writer;
    if (writesVideo) writer.emplace(cl.output, outputSettings(cl, clip.info()));
    if (analyses) analyse(*session, cl.input, cl.quiet);
    if (analyses && cl.project) {
        std::string error;
        if (!session->saveProject(*cl.project, &error)) throw std::runtime_error(error);
        if (!writesVideo) std::fprintf(out, "Saved the analysis in %s\n", cl.project->c_str());
    }
    if (writesVideo) {
        const std::int64_t frames = render(*session, clip, *writer, cl);
        std::fprintf(out, "Wrote %s (%lld frames)\n", cl.output.c_str(), static_cast<long long>(frames));
    }
    return 0;
}
