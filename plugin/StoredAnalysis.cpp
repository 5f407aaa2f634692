#include "plugin/StoredAnalysis.h"

#include <cstring>

#include "Foundation/NSLog.h"
#include "plugin/AnalysisCodecs.h"

namespace {
NSData dataForKey(const NSDictionary& d, const std::string& key) {
    const NSData* data = valueForKey<NSData>(d, key);
    return data ? *data : NSData{};
}
}  // namespace

std::optional<StoredAnalysis> readStoredAnalysis(const PlistValue& value) {
    const NSDictionary* dict = value.get<NSDictionary>();
    if (!dict || dict->empty()) return std::nullopt;

    StoredAnalysis stored;
    if (auto duration = valueForKey<NSDictionary>(*dict, "Frame Duration"))
        stored.frameDuration = CMTimeMakeFromDictionary(*duration);
    if (auto times = valueForKey<NSData>(*dict, "Analysis Data"); times && times->size() >= sizeof(CMTime)) {
        CMTime first;
        std::memcpy(&first, times->data(), sizeof(CMTime));
        stored.startTime = first;
    }
    if (auto count = valueForKey<NSNumber>(*dict, "Number of Analyzed Frames")) stored.frameBound = count->longLongValue();

    const auto faceValues = arrayFromData(dataForKey(*dict, "Face_list"));
    if (auto faceData = valueForKey<NSData>(*dict, "Face_list")) Print(PlistValue(*faceData).description());
    stored.faceLists = splitFaceLists(intArrayFromData(dataForKey(*dict, "Face_s_list")), faceValues);
    stored.pointLists = splitFaceLists(intArrayFromData(dataForKey(*dict, "Face_all_s_list")),
                                       arrayFromData(dataForKey(*dict, "Face_all_list")));
    return stored;
}
