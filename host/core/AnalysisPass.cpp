#include "host/core/AnalysisPass.h"

#include "host/core/FrameTiles.h"
#include "host/core/HostDevice.h"

namespace {
std::string described(const char* call, const NSError& error) {
    std::string text = std::string("the effect's ") + call + " failed";
    if (!error.localizedDescription.empty()) text += ": " + error.localizedDescription;
    return text;
}

bool inside(CMTime time, CMTimeRange range) {
    if (CMTimeCompare(time, range.start) < 0) return false;
    const CMTime end = CMTimeRangeGetEnd(range);
    return !CMTIME_IS_NUMERIC(end) || CMTimeCompare(time, end) < 0;
}
}  // namespace

AnalysisPassResult runAnalysisPass(FxAnalyzer& analyzer, FrameSource& source, const AnalysisPassOptions& options) {
    AnalysisPassResult result;
    const CMTimeRange clip = source.timeRange();
    CMTimeRange range = clip;
    NSError error;
    if (!analyzer.desiredAnalysisTimeRange(&range, clip, &error)) {
        result.error = described("desiredAnalysisTimeRange", error);
        return result;
    }
    if (!analyzer.setupAnalysisForTimeRange(range, source.frameDuration(), &error)) {
        result.error = described("setupAnalysisForTimeRange", error);
        return result;
    }

    const std::uint64_t device = hostDeviceRegistryID();
    VideoFrame frame;
    result.status = AnalysisPassResult::Status::Completed;
    for (;;) {
        if (options.cancel && options.cancel->load()) {
            result.status = AnalysisPassResult::Status::Cancelled;
            break;
        }
        std::string readError;
        const FrameRead read = source.readFrame(&frame, &readError);
        if (read == FrameRead::End) break;
        if (read == FrameRead::Failed) {
            result.status = AnalysisPassResult::Status::Failed;
            result.error = "reading the clip failed: " + readError;
            break;
        }
        const CMTime time = frameTime(frame);
        if (!inside(time, range)) {
            if (CMTimeCompare(time, range.start) >= 0) break;  // past the end of the range
            continue;
        }
        auto tile = tileFromFrame(frame, device);
        if (!tile) {
            result.status = AnalysisPassResult::Status::Failed;
            result.error = "the clip has an empty frame";
            break;
        }
        if (!analyzer.analyzeFrame(tile, time, &error)) {
            result.status = AnalysisPassResult::Status::Failed;
            result.error = described("analyzeFrame", error);
            break;
        }
        ++result.framesAnalysed;
        if (options.onFrame) options.onFrame(result.framesAnalysed);
    }

    if (!analyzer.cleanupAnalysis(&error) && result.status == AnalysisPassResult::Status::Completed) {
        result.status = AnalysisPassResult::Status::Failed;
        result.error = described("cleanupAnalysis", error);
    }
    return result;
}
