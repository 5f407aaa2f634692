#include "host/cli/Commands.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "Foundation/NSBundle.h"
#include "FxPlug/FxPrincipal.h"
#include "Vision/VNFaceEnginePreparation.h"
#include "host/cli/AnalysisCoverage.h"
#include "host/cli/AnalysisGate.h"
#include "host/cli/Interruption.h"
#include "host/cli/ParameterListing.h"
#include "host/cli/ParameterText.h"
#include "host/cli/ProgressBar.h"
#include "host/cli/RenderPipeline.h"
#include "host/cli/VideoClip.h"
#include "host/core/EffectSession.h"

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

// One file under two names, or one name for a file still to be made.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path x = fs::weakly_canonical(a, ec), y = fs::weakly_canonical(b, ec);
    return !ec && x == y;
}

// The output, the input and the project are three different files.
void refuseFileClashes(const CommandLine& cl) {
    if (!cl.output.empty() && !cl.input.empty() && sameFile(cl.input, cl.output))
        throw UsageError("the output " + cl.output + " is the input; choose another name");
    if (cl.project && !cl.output.empty() && sameFile(*cl.project, cl.output))
        throw UsageError("the project " + *cl.project + " is the output; choose another name");
    if (cl.project && !cl.input.empty() && sameFile(*cl.project, cl.input))
        throw UsageError("the project " + *cl.project + " is the input; choose another name");
}

// The host knows the effect only from its creation calls. A person starts an analysis with the
// push button whose action the effect declared under this name.
constexpr const char* kAnalysisAction = "startAnalysis";

FxParameterID analysisButton(const ParameterStore& store) {
    for (const ParameterDefinition& d : store.definitions())
        if (d.kind == ParameterKind::PushButton && d.action.name == kAnalysisAction) return d.parameterID;
    throw std::runtime_error("the effect has no button that starts an analysis");
}

// An effect keeps its analysis results in its custom parameters: the number of times it has
// written them tells that new results are stored.
class StoredResults {
public:
    explicit StoredResults(const ParameterStore& store) : store_(store) {
        for (const ParameterDefinition& d : store.definitions())
            if (d.kind == ParameterKind::Custom) ids_.push_back(d.parameterID);
    }
    std::uint64_t changes() const {
        std::uint64_t n = 0;
        for (FxParameterID id : ids_) n += store_.changeCount(id);
        return n;
    }

private:
    const ParameterStore& store_;
    std::vector<FxParameterID> ids_;
};

// Asks the effect, through its button, for an analysis of the clip `opener` opens; it runs with
// runAnalysis.
void requestAnalysis(EffectSession& session, ClipOpener opener) {
    session.analysis().setClip(std::move(opener));
    std::string error;
    if (!session.pressButton(analysisButton(session.parameters()), &error)) throw std::runtime_error(error);
}

// Runs the requested pass; throws unless it completed. The number of frames analysed.
std::int64_t runAnalysis(EffectSession& session, const AnalysisPassOptions& options) {
    auto result = session.runRequestedAnalysis(options);
    if (!result) throw std::runtime_error("the effect did not start an analysis");
    if (result->status == AnalysisPassResult::Status::Cancelled) throw Interrupted();
    if (result->status == AnalysisPassResult::Status::Failed)
        throw std::runtime_error("the analysis failed: " + result->error);
    return result->framesAnalysed;
}

// Stops unless the analysis the effect stored covers every frame of the clip.
void requireFullAnalysis(const EffectSession& session, const VideoClip& clip) {
    const auto gap = analysisGap(session.parameters(), clip.expectedFrames(), clip.frameDuration());
    if (!gap) return;
    if (gap->unreadable) throw std::runtime_error("the effect's analysis cannot be read back: " + gap->why);
    throw std::runtime_error(
        "the effect analysed only " + std::to_string(gap->recorded) + " of " + std::to_string(clip.expectedFrames()) +
        " frames, so the others would be left uncovered; nothing was written (it analyses no frame when it cannot "
        "start its image filter, as when the shader library is missing from its bundle)");
}

void analyse(EffectSession& session, const VideoClip& clip, ClipOpener analysisClip, bool quiet) {
    requestAnalysis(session, std::move(analysisClip));
    ProgressBar bar("Analysing", !quiet);
    const double expected = static_cast<double>(clip.expectedFrames());
    AnalysisPassOptions options;
    options.cancel = &interruptionRequested();
    options.onFrame = [&](std::int64_t frames, CMTime) {
        bar.update(expected > 0 ? std::min(1.0, static_cast<double>(frames) / expected) : 0, frames);
    };
    const std::int64_t frames = runAnalysis(session, options);
    bar.update(1, frames);
    bar.finish();
}

std::int64_t render(EffectSession& session, VideoClip& clip, VideoWriter& writer, const CommandLine& cl,
                    const std::string& label, std::function<bool(const VideoFrame&)> beforeRender = {}) {
    ProgressBar bar(label, !cl.quiet);
    const double expected = static_cast<double>(clip.expectedFrames());
    std::int64_t frames = 0;
    RenderOptions options;
    options.threads = cl.threads > 0 ? cl.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    options.cancel = &interruptionRequested();
    options.beforeRender = std::move(beforeRender);
    options.onFrame = [&](std::int64_t written) {
        frames = written;
        bar.update(written / expected, written);
    };
    if (!renderClip(session, clip, writer, options)) throw Interrupted();
    if (interruptionRequested()) throw Interrupted();
    bar.update(1, frames);
    bar.finish();
    return frames;
}

void saveAnalysis(const EffectSession& session, const CommandLine& cl, const ClipIdentity& clip, bool announce,
                  std::FILE* out) {
    if (!cl.project) return;
    std::string error;
    if (!session.saveProject(*cl.project, &error, clip)) throw std::runtime_error(error);
    if (announce) std::fprintf(out, "Saved the analysis in %s\n", cl.project->c_str());
}

// The render follows the analysis instead of waiting for the whole pass, so the two share the
// cores: a frame is rendered once the effect has stored its results for that frame (it stores
// them every few frames and at the end). A frame's state reads only its own and earlier
// frames' results, so the output is the same as rendering after the analysis.
// `analysisClip` opens the clip for the analysis, and `analysed` receives its identity.
std::int64_t apply(EffectSession& session, VideoClip& clip, ClipOpener analysisClip, const ClipIdentity& analysed,
                   VideoWriter& writer, const CommandLine& cl, std::FILE* out) {
    requestAnalysis(session, std::move(analysisClip));
    AnalysisGate gate;
    std::atomic<bool> stopAnalysis{false};
    std::int64_t frames = 0;
    std::exception_ptr renderFailure;
    std::thread renderer([&] {
        try {
            frames = render(session, clip, writer, cl, "Applying",
                            [&](const VideoFrame& frame) { return gate.waitFor(frameTime(frame)); });
        } catch (...) {
            renderFailure = std::current_exception();
            stopAnalysis = true;
        }
    });

    const StoredResults stored(session.parameters());
    std::uint64_t storedChanges = stored.changes();
    AnalysisPassOptions options;
    options.cancel = &stopAnalysis;
    options.onFrame = [&](std::int64_t, CMTime time) {
        if (interruptionRequested()) stopAnalysis = true;
        const std::uint64_t changes = stored.changes();
        if (changes != storedChanges) {
            storedChanges = changes;
            gate.storedThrough(time);
        }
    };
    // The renderer is joined before anything leaves this function.
    auto endRender = [&](bool completed) {
        gate.finish(completed);
        renderer.join();
    };
    try {
        runAnalysis(session, options);
        requireFullAnalysis(session, clip);
    } catch (const Interrupted&) {
        endRender(false);
        // A failed render stops the analysis: its error is the one to report.
        if (renderFailure && !interruptionRequested()) std::rethrow_exception(renderFailure);
        throw;
    } catch (...) {
        endRender(false);
        throw;
    }
    endRender(true);
    if (renderFailure) std::rethrow_exception(renderFailure);
    saveAnalysis(session, cl, analysed, false, out);
    return frames;
}

// Stops, before anything is written, unless the loaded project belongs to this clip and its
// analysis covers every frame.
void requireProjectOfClip(const EffectSession& session, const ProjectExtras& project, VideoClip& clip,
                          const CommandLine& cl) {
    const std::string name = "the project " + *cl.project;
    for (const std::string& warning : project.warnings) std::fprintf(stderr, "vexilo: warning: %s: %s\n", name.c_str(), warning.c_str());
    if (project.clip) {
        auto difference = timelineDifference(*project.clip, clip.identity());
        if (!difference) difference = clip.expectContentOf(*project.clip);
        if (difference) throw std::runtime_error(name + " is not of " + cl.input + ": " + *difference);
    }
    const auto gap = analysisGap(session.parameters(), clip.expectedFrames(), clip.frameDuration());
    if (gap && gap->unreadable) throw std::runtime_error(name + " holds an analysis that cannot be read: " + gap->why);
    if (gap)
        throw std::runtime_error(name + " does not cover " + cl.input + ": " + gap->why +
                                 "; the rest would be left uncovered (analyse the clip again)");
}
}  // namespace

VideoWriterSettings outputSettings(const CommandLine& cl, const VideoClip& clip) {
    // libx264 picks 1.5 threads a core and holds some 22 MB each at 1080p; beyond 6 it gains
    // little speed here while the effect's renders share the cores.
    constexpr int kEncoderThreads = 6;
    VideoWriterSettings settings = VideoWriterSettings::matching(clip.info());
    // The timeline's frames: upright, at its constant rate, one tick a frame.
    settings.width = clip.width();
    settings.height = clip.height();
    settings.rotationDegrees = 0;
    settings.frameRate = clip.frameRate();
    settings.timeBase = {clip.frameRate().den, clip.frameRate().num};
    settings.crf = cl.crf;
    settings.preset = cl.preset;
    settings.threads = kEncoderThreads;
    return settings;
}

int runCommand(const CommandLine& cl, std::FILE* out) {
    if (cl.command == Command::Help || cl.command == Command::Version) {
        std::fputs(cl.command == Command::Help ? kUsage : kVersionLine, out);
        return 0;
    }
    refuseFileClashes(cl);
    const bool analyses = cl.command == Command::Apply || cl.command == Command::Analyze;
    // The face models are read while the effect starts and the clip opens (an input that is not
    // there is reported at once, without waiting for them).
    std::optional<VNFaceEnginePreparation> faceEngines;
    std::error_code ec;
    const bool inputIsFile = fs::is_regular_file(cl.input, ec);
    if (analyses && inputIsFile) faceEngines.emplace();
    auto session = startEffect();
    ProjectExtras project;
    if (cl.project && (!analyses || fs::exists(*cl.project))) {
        std::string error;
        if (!session->loadProject(*cl.project, &error, &project)) throw std::runtime_error(error);
    }
    applyParameters(*session, cl.parameters);
    if (cl.command == Command::Params) {
        printParameterTable(session->parameters(), out);
        return 0;
    }

    // The analysis reads the clip through a reader of its own, opened beside the host's.
    auto analysed = std::make_shared<ClipIdentity>();
    ClipOpener analysisClip;
    if (analyses)
        analysisClip = inputIsFile ? videoClipOpenedAhead(cl.input, analysed) : videoClipOpener(cl.input, analysed);
    VideoClip clip(cl.input);
    if (cl.command == Command::Analyze) {
        analyse(*session, clip, std::move(analysisClip), cl.quiet);
        requireFullAnalysis(*session, clip);
        saveAnalysis(*session, cl, *analysed, true, out);
        return 0;
    }
    if (cl.command == Command::Render) requireProjectOfClip(*session, project, clip, cl);
    VideoWriter writer(cl.output, outputSettings(cl, clip));
    const std::int64_t frames = cl.command == Command::Apply
                                    ? apply(*session, clip, std::move(analysisClip), *analysed, writer, cl, out)
                                    : render(*session, clip, writer, cl, "Rendering");
    writer.finish();
    std::fprintf(out, "Wrote %s (%lld frames)\n", cl.output.c_str(), static_cast<long long>(frames));
    return 0;
}
