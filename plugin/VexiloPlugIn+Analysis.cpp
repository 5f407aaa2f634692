// The analysis pass: start on the button, set-up, one step per host frame, clean-up.
#include <cmath>

#include "Foundation/NSLog.h"
#include "FxPlug/FxAnalysisAPI.h"
#include "plugin/VexiloPlugIn.h"

namespace {
constexpr std::int64_t kFrameTimesPerExpectedFrame = 24;

// Frames expected in range: duration / frame duration, rounded half away from zero; 0 when the
// quotient is not a usable count.
std::int64_t expectedFrameCount(CMTimeRange range, CMTime frameDuration) {
    const double q = CMTimeGetSeconds(range.duration) / CMTimeGetSeconds(frameDuration);
    if (!std::isfinite(q) || q < 0 || q >= 1e15) return 0;
    return static_cast<std::int64_t>(std::round(q));
}
}  // namespace

void VexiloPlugIn::startAnalysis() {
    Print("开始分析");
    auto api = hostAPI<FxAnalysisAPI>();
    if (!api) return;
    const FxAnalysisState state = api->analysisStateForEffect();
    if (state == kFxAnalysisState_AnalysisRequested || state == kFxAnalysisState_AnalysisStarted) return;
    NSError error;
    if (!api->startForwardAnalysis(kFxAnalysisLocation_GPU, &error))
        Print("Unable to start analysis due to error " + error.localizedDescription);
}

void VexiloPlugIn::setAnalysisProgress(CMTime time, double value) {
    if (auto api = hostAPI<FxParameterSettingAPI_v6>()) api->setFloatValue(value, fx_P.sb_progress_ID, time);
}

bool VexiloPlugIn::desiredAnalysisTimeRange(CMTimeRange*, CMTimeRange, NSError*) { return true; }

bool VexiloPlugIn::setupAnalysisForTimeRange(CMTimeRange analysisRange, CMTime frameDuration, NSError*) {
    std::lock_guard<NSLock> guard(analysisLock);
    analysisFrameDuration = frameDuration;
    Face_time_analyzedData.reset();
    Face_analyzed_list.emplace();
    Face_analyzed_allPoints.emplace();
    all_numFrames = expectedFrameCount(analysisRange, frameDuration);
    Face_time_analyzedData.emplace(
        static_cast<std::size_t>(std::max<std::int64_t>(1, kFrameTimesPerExpectedFrame * all_numFrames)));
    nextAnalyzedFrameNum = 0;
    setAnalysisProgress(kCMTimeZero, 0.001);

    if (auto api = hostAPI<FxParameterRetrievalAPI_v6>()) {
        api->getIntValue(&Analysis_FF, fx_P.sb_ff_ID, kCMTimeZero);
        api->getIntValue(&Analysis_type, fx_P.sb_type_ID, kCMTimeZero);
        bool upright = false;
        const bool delivered = api->getBoolValue(&upright, fx_P.is_fcpx_ID, kCMTimeZero);
        vision_Orientation = delivered && upright ? 1 : 4;
    }
    if (auto api = hostAPI<FxParameterRetrievalAPI_v6>()) api->getIntValue(&interval, fx_P.sb_interval_ID, frameDuration);
    return true;
}

bool VexiloPlugIn::analyzeFrame(const std::shared_ptr<FxImageTile>&, CMTime frameTime, NSError*) {
    // Without an image filter no sampled frame can be converted, so none is recorded.
    if (all_numFrames != 0)
        setAnalysisProgress(frameTime, static_cast<double>(nextAnalyzedFrameNum) / static_cast<double>(all_numFrames));
    return true;
}

bool VexiloPlugIn::cleanupAnalysis(NSError*) {
    {
        std::lock_guard<NSLock> guard(analysisLock);
        saveAnalysisData();
        Face_time_analyzedData.reset();
        if (Face_analyzed_list) Face_analyzed_list->clear();
    }
    setAnalysisProgress(kCMTimeZero, 1.0);
    return true;
}
