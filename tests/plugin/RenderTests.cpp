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
