#include "FxPlug/FxPrincipal.h"
#include "PluginTestSupport.h"

TEST(Principal, IsRegisteredUnderItsPlainNameAndPrintsOnCreation) {
    std::shared_ptr<NSObject> made;
    const std::string out = printedBy([&] { made = FxPrincipal::instantiate("VexiloPlugIn", nullptr); });
    ASSERT_TRUE(std::dynamic_pointer_cast<FxTileableEffect>(made));
    EXPECT_TRUE(std::dynamic_pointer_cast<FxAnalyzer>(made));
    EXPECT_TRUE(std::dynamic_pointer_cast<FxCustomParameterViewHost_v2>(made));
    EXPECT_EQ(out, "kkkk\n");
    EXPECT_FALSE(FxPrincipal::instantiate("Vexilo_XPC_Service.VexiloPlugIn", nullptr));
}

TEST(Principal, InitialFieldsAndProperties) {
    PluginWithHost p;
    EXPECT_EQ(p.plugin->vision_Orientation, 1u);
    EXPECT_EQ(p.plugin->interval, 1);
    EXPECT_EQ(p.plugin->my_data_obj->version, 1);
    EXPECT_FALSE(p.plugin->Face_time_analyzedData);
    EXPECT_FALSE(p.plugin->Face_analyzed_list);

    NSDictionary props;
    EXPECT_TRUE(p.plugin->properties(&props, nullptr));
    const NSDictionary expected{{"IsThreadSafe", PlistValue(true)},
                                {"MayRemapTime", PlistValue(false)},
                                {"PixelTransformSupport", PlistValue(std::int64_t{3})},
                                {"VariesWhenParamsAreStatic", PlistValue(false)}};
    EXPECT_EQ(props, expected);
    EXPECT_TRUE(p.plugin->properties(nullptr, nullptr));
}

TEST(Principal, RectanglesAndCustomParameterClasses) {
    PluginWithHost p;
    auto source = std::make_shared<FxImageTile>(FxRect{0, 0, 1920, 1080}, FxRect{100, 50, 612, 306});
    FxRect rect{};
    EXPECT_TRUE(p.plugin->destinationImageRect(&rect, {source}, nullptr, std::nullopt, kCMTimeZero, nullptr));
    EXPECT_EQ(rect, (FxRect{0, 0, 1920, 1080}));
    for (std::uint32_t index : {0u, 3u}) {
        FxRect tile{};
        EXPECT_TRUE(p.plugin->sourceTileRect(&tile, index, {source}, FxRect{1, 2, 3, 4}, nullptr, std::nullopt,
                                             kCMTimeZero, nullptr));
        EXPECT_EQ(tile, (FxRect{1, 2, 3, 4}));
    }
    EXPECT_EQ(p.plugin->classForCustomParameterID(1000), "NSDictionary");
    EXPECT_EQ(p.plugin->classForCustomParameterID(99), "NSNull");
    EXPECT_EQ(p.plugin->classForCustomParameterID(12345), "NSNull");
}

TEST(Principal, WithoutManagerOrInterfacesNothingReachesTheHost) {
    printedBy([] {
        auto orphan = VexiloPlugIn::make(nullptr);
        EXPECT_TRUE(orphan->addParametersWithError(nullptr));
        EXPECT_TRUE(orphan->parameterChanged(1503, kCMTimeZero, nullptr));
        orphan->startAnalysis();
        std::optional<NSData> state;
        EXPECT_TRUE(orphan->pluginState(&state, kCMTimeZero, 0, nullptr));
        EXPECT_FALSE(state);
    });

    PluginWithHost p;
    p.host->withheld = {"FxParameterCreationAPI_v5", "FxParameterRetrievalAPI_v6", "FxAnalysisAPI",
                        "FxParameterSettingAPI_v5"};
    printedBy([&] {
        EXPECT_TRUE(p.plugin->addParametersWithError(nullptr));
        EXPECT_TRUE(p.plugin->parameterChanged(1503, kCMTimeZero, nullptr));
        p.plugin->startAnalysis();
        p.plugin->updateParameterVisibility(2);
    });
    EXPECT_TRUE(p.host->calls.empty());
}

TEST(Principal, VisibilityFollowsTheRenderType) {
    struct Case {
        std::int32_t type;
        std::vector<std::uint32_t> shown;
    } cases[] = {{0, {1506}},   {6, {1506}}, {-1, {1506}}, {1, {1507}}, {2, {1508}},
                 {3, {1504}},   {4, {1509}}, {5, {2001, 2002, 2003, 2004}}};
    const std::uint32_t order[] = {1506, 1507, 1508, 1504, 1509, 2001, 2002, 2003, 2004};
    for (const auto& c : cases) {
        PluginWithHost p;
        p.host->ints[1503] = c.type;
        std::string out = printedBy([&] { p.plugin->parameterChanged(1503, kCMTimeZero, nullptr); });
        EXPECT_EQ(out, "参数更新\n");
        std::vector<std::string> expected;
        for (std::uint32_t id : order) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            expected.push_back("flags " + std::to_string(id) + (shown ? " 0" : " 2"));
        }
        EXPECT_EQ(p.host->calls, expected) << "type " << c.type;
    }
}

TEST(Principal, VisibilityTreatsAnUndeliveredTypeAsMinusOneAndIgnoresOtherParameters) {
    PluginWithHost p;
    printedBy([&] { p.plugin->parameterChanged(1503, kCMTimeZero, nullptr); });
    ASSERT_EQ(p.host->calls.size(), 9u);
    EXPECT_EQ(p.host->calls.front(), "flags 1506 0");

    PluginWithHost q;
    EXPECT_EQ(printedBy([&] { q.plugin->parameterChanged(1501, kCMTimeZero, nullptr); }), "参数更新\n");
    EXPECT_TRUE(q.host->calls.empty());
}

TEST(Principal, StartAnalysisRespectsTheHostState) {
    struct Case {
        FxAnalysisState state;
        bool starts;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        PluginWithHost p;
        p.host->analysisState = c.state;
        EXPECT_EQ(printedBy([&] { p.plugin->startAnalysis(); }), "开始分析\n");
        EXPECT_EQ(p.host->calls, c.starts ? std::vector<std::string>{"start 1"} : std::vector<std::string>{});
    }
    PluginWithHost p;
    p.host->refuseStart = true;
    EXPECT_EQ(printedBy([&] { p.plugin->startAnalysis(); }), "开始分析\nUnable to start analysis due to error busy\n");
}
