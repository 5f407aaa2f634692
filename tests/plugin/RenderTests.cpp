#include <thread>

#include "PluginTestSupport.h"
#include "TileSupport.h"
#include "plugin/PluginStateData.h"

namespace {
constexpr FxRect kImage{0, 0, 64, 48};

struct RenderCase {
    std::shared_ptr<FxImageTile> source = bgraTile(kImage, kImage, true);
    std::shared_ptr<FxImageTile> destination = bgraTile(kImage, kImage, false);
};
}  // namespace

TEST(Render, WithoutStateOrFacesTheSourceIsDrawnUnchanged) {
    useBuiltPlugInBundle();
    PluginWithHost p;
    FxMyParaameter noFaces;
    noFaces.xr_onlyGoals = true;
    noFaces.xr_face_show_MarkPoints = true;
    const std::vector<std::optional<NSData>> states = {
        std::nullopt, NSData(100, 0), encodePluginState(noFaces, {}, " ", {})};
    for (const auto& state : states) {
        RenderCase r;
        EXPECT_TRUE(p.plugin->renderDestinationImage(r.destination, {r.source}, state, kCMTimeZero, nullptr));
        EXPECT_TRUE(samePixels(*r.source, *r.destination));
    }
}

TEST(Render, TileOffsetsCopyTheTilesOwnPixels) {
    useBuiltPlugInBundle();
    PluginWithHost p;
    const FxRect tile{100, 50, 356, 178};
    auto source = bgraTile({0, 0, 1920, 1080}, tile, true);
    auto destination = bgraTile({0, 0, 1920, 1080}, tile, false);
    p.plugin->renderDestinationImage(destination, {source}, std::nullopt, kCMTimeZero, nullptr);
    EXPECT_TRUE(samePixels(*source, *destination));
}

TEST(Render, EveryPathReturnsItsQueueToThePool) {
    useBuiltPlugInBundle();
    PluginWithHost p;
    RenderCase r;
    // No source: nothing is drawn, and nothing is borrowed.
    EXPECT_TRUE(p.plugin->renderDestinationImage(r.destination, {}, std::nullopt, kCMTimeZero, nullptr));
    // A source without a surface gives no texture: nothing is drawn, the queue goes back.
    auto bare = std::make_shared<FxImageTile>(kImage, kImage, nullptr, r.source->deviceRegistryID());
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(p.plugin->renderDestinationImage(r.destination, {bare}, std::nullopt, kCMTimeZero, nullptr));
    EXPECT_FALSE(samePixels(*r.source, *r.destination));
    // The pool of five still serves a full render afterwards.
    EXPECT_TRUE(p.plugin->renderDestinationImage(r.destination, {r.source}, std::nullopt, kCMTimeZero, nullptr));
    EXPECT_TRUE(samePixels(*r.source, *r.destination));
}

TEST(Render, OverlappingRendersEachSeeTheirOwnValuesAndAllDraw) {
    useBuiltPlugInBundle();
    PluginWithHost p;
    constexpr int kRenders = 12;  // more than the pool's five queues
    std::vector<RenderCase> cases(kRenders);
    std::vector<std::thread> threads;
    for (int k = 0; k < kRenders; ++k) {
        threads.emplace_back([&, k] {
            FxMyParaameter record;
            record.analysisCompleted = true;
            record.xr_type = 2;
            record.xr_type_Solid_r = k / double(kRenders);
            record.xr_type_Solid_g = 1.0;
            record.xr_type_Solid_b = 0.0;
            const NSData state = encodePluginState(record, {0.25, 0.25, 0.5, 0.5}, " ", {});
            p.plugin->renderDestinationImage(cases[k].destination, {cases[k].source}, state, kCMTimeZero, nullptr);
        });
    }
    for (auto& t : threads) t.join();
    for (int k = 0; k < kRenders; ++k) {
        const std::uint8_t* centre = cases[k].destination->ioSurface()->rowAddress(24) + 4 * 32;  // B, G, R, A
        EXPECT_EQ(centre[0], 0) << k;
        EXPECT_EQ(centre[1], 255) << k;
        EXPECT_NEAR(centre[2], 255.0 * k / kRenders, 1.0) << k;
        const std::uint8_t* corner = cases[k].destination->ioSurface()->rowAddress(0);
        EXPECT_EQ(std::memcmp(corner, cases[k].source->ioSurface()->rowAddress(0), 4), 0) << k;
    }
}
