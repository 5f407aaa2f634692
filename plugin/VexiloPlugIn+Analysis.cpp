// The analysis pass: start on the button, set-up, one step per host frame, clean-up.
#include <cmath>

#include "Foundation/NSLog.h"
#include "FxPlug/FxAnalysisAPI.h"
#include "Vision/VNFaceLandmarks.h"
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
    myobj->delegate = std::static_pointer_cast<VexiloPlugIn>(shared_from_this());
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
        myobj->SB_type = Analysis_type == 1 ? SB_type_enum::faceLandmarks : SB_type_enum::face;
        bool upright = false;
        const bool delivered = api->getBoolValue(&upright, fx_P.is_fcpx_ID, kCMTimeZero);
        vision_Orientation = delivered && upright ? 1 : 4;
    }
    if (auto api = hostAPI<FxParameterRetrievalAPI_v6>()) api->getIntValue(&interval, fx_P.sb_interval_ID, frameDuration);
    return true;
}

bool VexiloPlugIn::analyzeFrame(const std::shared_ptr<FxImageTile>& frame, CMTime frameTime, NSError*) {
    {
        // Outside a pass (before the first set-up, after clean-up) a frame records nothing.
        std::lock_guard<NSLock> guard(analysisLock);
        if (!Face_time_analyzedData) return true;
    }
    const std::int64_t n = nextAnalyzedFrameNum;
    const std::int64_t i = std::max<std::int32_t>(interval, 1);
    if (n % i != 0) {
        visionDidOutput({}, frameTime);
    } else if (metalImageFilter && frame) {
        // A frame that cannot be converted is not recorded; the next one takes its number.
        if (CVPixelBufferRef pixelBuffer = metalImageFilter->pixelBufferFromTile(*frame)) {
            const auto orientation = static_cast<CGImagePropertyOrientation>(vision_Orientation);
            switch (Analysis_FF) {
            case 2: myobj->detectPerFrame(pixelBuffer, frameTime, orientation); break;
            case 1: myobj->detectAndTrack2(pixelBuffer, frameTime, orientation); break;
            default: myobj->detectAndTrack(pixelBuffer, frameTime, orientation); break;
            }
        }
    }
    if (all_numFrames != 0)
        setAnalysisProgress(frameTime, static_cast<double>(nextAnalyzedFrameNum) / static_cast<double>(all_numFrames));
    return true;
}

void VexiloPlugIn::visionDidOutput(const std::vector<std::shared_ptr<VNFaceObservation>>& observations, CMTime time) {
    std::lock_guard<NSLock> guard(analysisLock);
    if (!Face_time_analyzedData) return;
    const std::int64_t n = nextAnalyzedFrameNum;
    const std::int64_t i = std::max<std::int32_t>(interval, 1);
    Print("帧间隔 " + std::to_string(n) + " " + std::to_string(i) + " " + std::to_string(n % i));

    if (n % i != 0) {
        // A frame between samples repeats the lists of the last sampled frame.
        const auto s = static_cast<std::size_t>(n - n % i);
        std::vector<double> faces;
        if (Face_analyzed_list && s < Face_analyzed_list->size()) faces = (*Face_analyzed_list)[s];
        std::vector<CGPoint> points;
        if (Face_analyzed_allPoints && s < Face_analyzed_allPoints->size()) points = (*Face_analyzed_allPoints)[s];
        std::string line = "信息xxx " + std::to_string(n);
        for (double v : faces) line += " " + stringWithFormat("%g", v);
        Print(line);
        if (Face_analyzed_list) Face_analyzed_list->push_back(std::move(faces));
        if (Face_analyzed_allPoints) Face_analyzed_allPoints->push_back(std::move(points));
    } else {
        std::vector<double> faces;
        std::vector<CGPoint> points;
        for (const auto& face : observations) {
            const CGRect box = face->boundingBox();
            faces.insert(faces.end(), {box.origin.x, box.origin.y, box.size.width, box.size.height});
            if (Analysis_type == 1 && face->landmarks()) {
                const auto& all = face->landmarks()->allPoints();
                if (all) points.insert(points.end(), all->normalizedPoints().begin(), all->normalizedPoints().end());
            }
        }
        if (Face_analyzed_list) Face_analyzed_list->push_back(std::move(faces));
        if (Face_analyzed_allPoints) Face_analyzed_allPoints->push_back(std::move(points));
    }

    if (Face_time_analyzedData && n >= 0 && static_cast<std::size_t>(n) < Face_time_analyzedData->size())
        (*Face_time_analyzedData)[static_cast<std::size_t>(n)] = time;
    nextAnalyzedFrameNum = n + 1;
    if (nextAnalyzedFrameNum % 30 == 0) saveAnalysisData();
}

bool VexiloPlugIn::cleanupAnalysis(NSError*) {
    {
        std::lock_guard<NSLock> guard(analysisLock);
        saveAnalysisData();
        Face_time_analyzedData.reset();
        if (Face_analyzed_list) Face_analyzed_list->clear();
        myobj->delegate.reset();
    }
    setAnalysisProgress(kCMTimeZero, 1.0);
    return true;
}
