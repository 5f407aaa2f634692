#include "host/core/AnalysisPass.h"

#include <tbb/task_group.h>

#include "host/core/FrameTiles.h"
#include "host/core/HostDevice.h"

namespace {
std::string described(const char* call, const NSError& error) {
    std::string text = std::string("the effect's ") + call + " failed";
    if (!error.localizedDescription.empty()) text += ": " + error.localizedDescription;
    return text;
}

struct PreparedFrame {
    FrameRead read = FrameRead::End;
    std::string error;
    VideoFrame frame;
    std::shared_ptr<FxImageTile> tile;
};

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

    // The next frame is read and made a tile while the effect analyses this one.
    const std::uint64_t device = hostDeviceRegistryID();
    auto prepare = [&](PreparedFrame& p) {
        for (;;) {
            p.read = source.readFrame(&p.frame, &p.error);
            if (p.read != FrameRead::Frame) return;
            const CMTime time = frameTime(p.frame);
            if (inside(time, range)) break;
            if (CMTimeCompare(time, range.start) >= 0) {  // past the end of the range
                p.read = FrameRead::End;
                return;
            }
        }
        p.tile = tileFromFrame(p.frame, device);
    };
    PreparedFrame slots[2];
    int current = 0;
    prepare(slots[current]);
    tbb::task_group reading;
    result.status = AnalysisPassResult::Status::Completed;
    for (;;) {
        if (options.cancel && options.cancel->load()) {
            result.status = AnalysisPassResult::Status::Cancelled;
            break;
        }
        PreparedFrame& p = slots[current];
        if (p.read == FrameRead::End) break;
        if (p.read == FrameRead::Failed) {
            result.status = AnalysisPassResult::Status::Failed;
            result.error = "reading the clip failed: " + p.error;
            break;
        }
        if (!p.tile) {
            result.status = AnalysisPassResult::Status::Failed;
            result.error = "the clip has an empty frame";
            break;
        }
        PreparedFrame& next = slots[1 - current];
        reading.run([&] { prepare(next); });
        const bool analysed = analyzer.analyzeFrame(p.tile, frameTime(p.frame), &error);
        reading.wait();
        if (!analysed) {
            result.status = AnalysisPassResult::Status::Failed;
            result.error = described("analyzeFrame", error);
            break;
        }
        ++result.framesAnalysed;
        if (options.onFrame) options.onFrame(result.framesAnalysed, frameTime(p.frame));
        current = 1 - current;
    }

    if (!analyzer.cleanupAnalysis(&error) && result.status == AnalysisPassResult::Status::Completed) {
        result.status = AnalysisPassResult::Status::Failed;
        result.error = described("cleanupAnalysis", error);
    }
    return result;
}
