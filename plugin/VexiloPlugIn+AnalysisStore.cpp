// Builds the analysis dictionary from the per-frame lists and stores it in custom parameter 1000.
#include <cstring>

#include "Foundation/NSLog.h"
#include "plugin/AnalysisCodecs.h"
#include "plugin/VexiloPlugIn.h"

namespace {
NSData frameTimeRecords(const std::optional<VexiloPlugIn::FrameTimeBuffer>& buffer, std::int64_t recorded) {
    if (!buffer || recorded <= 0) return {};
    const auto count = std::min<std::size_t>(buffer->times.size(), static_cast<std::size_t>(recorded));
    NSData block(count * sizeof(CMTime));
    if (count) std::memcpy(block.data(), buffer->times.data(), block.size());
    return block;
}

std::vector<std::vector<double>> pointValues(const std::vector<std::vector<CGPoint>>& frames) {
    std::vector<std::vector<double>> out;
    out.reserve(frames.size());
    for (const auto& points : frames) {
        std::vector<double> values;
        values.reserve(points.size() * 2);
        for (const CGPoint& p : points) {
            values.push_back(p.x);
            values.push_back(p.y);
        }
        out.push_back(std::move(values));
    }
    return out;
}
}  // namespace

void VexiloPlugIn::saveAnalysisData() {
    Print("保存数据");

    const FlatFaceLists faces = Face_analyzed_list ? flattenFaceLists(*Face_analyzed_list) : FlatFaceLists{};
    NSData faceValues = dataFromArray(faces.values);
    NSData faceCounts = dataFromArray(faces.counts);
    Print(std::to_string(faceValues.size()) + " bytes " + std::to_string(faceCounts.size()) + " bytes 笑嘻嘻");

    const FlatFaceLists points =
        Face_analyzed_allPoints ? flattenFaceLists(pointValues(*Face_analyzed_allPoints)) : FlatFaceLists{};

    NSDictionary analysisData{
        {"Frame Duration", PlistValue(CMTimeCopyAsDictionary(analysisFrameDuration))},
        {"Analysis Data", PlistValue(frameTimeRecords(Face_time_analyzedData, nextAnalyzedFrameNum))},
        {"Number of Analyzed Frames", PlistValue(nextAnalyzedFrameNum)},
        {"Face_list", PlistValue(std::move(faceValues))},
        {"Face_s_list", PlistValue(std::move(faceCounts))},
        {"Face_all_list", PlistValue(dataFromArray(points.values))},
        {"Face_all_s_list", PlistValue(dataFromArray(points.counts))},
        {"Face_version", PlistValue(my_data_obj->version)},
    };
    const PlistValue stored(std::move(analysisData));

    if (auto api = hostAPI<FxParameterSettingAPI_v5>()) api->setCustomParameterValue(stored, fx_P.sb_Data_ID, kCMTimeZero);

    Print("保存 " + stored.description());
}
