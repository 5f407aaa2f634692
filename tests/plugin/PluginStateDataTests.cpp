#include <gtest/gtest.h>

#include <cstring>

#include "plugin/PluginStateData.h"

namespace {
void setCount(NSData& block, std::size_t offset, std::int64_t value) { std::memcpy(block.data() + offset, &value, 8); }
}  // namespace

TEST(PluginStateData, RecordFieldsSitAtTheirOffsets) {
    FxMyParaameter r;
    r.is_fcpx = true;
    r.sb_delay = 0x01020304;
    r.xr_radius = 2.0;
    r.xr_type = 5;
    r.xr_onlyGoals = true;
    r.xr_face_jaw_radius = 0.5;
    const NSData block = encodePluginState(r, {0.5, 0.5, 0.25, 0.25}, "ab", {1, 2});
    ASSERT_EQ(block.size(), 157u + 32 + 2 + 16);
    EXPECT_EQ(block[1], 1);
    EXPECT_EQ(block[18], 0x04);
    double radius;
    std::memcpy(&radius, block.data() + 23, 8);
    EXPECT_EQ(radius, 2.0);
    EXPECT_EQ(block[39], 5);
    EXPECT_EQ(block[83], 1);
    double jawRadius;
    std::memcpy(&jawRadius, block.data() + 125, 8);
    EXPECT_EQ(jawRadius, 0.5);
    std::int64_t counts[3];
    std::memcpy(counts, block.data() + 133, 24);
    EXPECT_EQ(counts[0], 32);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 16);
    EXPECT_EQ(block[157 + 32], 'a');

    const auto back = decodePluginState(block);
    EXPECT_EQ(back.faces, (std::vector<double>{0.5, 0.5, 0.25, 0.25}));
    EXPECT_EQ(back.text, "ab");
    EXPECT_EQ(back.landmarks, (std::vector<double>{1, 2}));
    EXPECT_EQ(back.record->xr_face_jaw_radius, 0.5);
}

TEST(PluginStateData, ReaderRejectsMalformedBlocks) {
    const NSData good = encodePluginState(FxMyParaameter{}, {1, 2, 3, 4}, "t", {5, 6});
    EXPECT_FALSE(decodePluginState(std::nullopt).record);
    EXPECT_FALSE(decodePluginState(NSData(good.begin(), good.begin() + 156)).record);

    struct Case {
        const char* name;
        std::size_t offset;
        std::int64_t value;
    } cases[] = {{"negative faces", 133, -8},     {"faces not whole", 133, 12},
                 {"text past end", 141, 1000},   {"landmarks not whole", 149, 4},
                 {"overflowing", 141, INT64_MAX}, {"negative text", 141, -1}};
    for (const auto& c : cases) {
        NSData bad = good;
        setCount(bad, c.offset, c.value);
        const auto contents = decodePluginState(bad);
        EXPECT_TRUE(contents.record) << c.name;
        EXPECT_TRUE(contents.faces.empty() && contents.text.empty() && contents.landmarks.empty()) << c.name;
    }
    const auto truncated = decodePluginState(NSData(good.begin(), good.end() - 1));
    EXPECT_TRUE(truncated.record && truncated.faces.empty());

    NSData trailing = good;
    trailing.push_back(7);
    EXPECT_EQ(decodePluginState(trailing).landmarks, (std::vector<double>{5, 6}));
}

TEST(PluginStateData, TextMustBeUtf8) {
    for (const char* bad : {"\xff", "\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        const auto contents = decodePluginState(encodePluginState(FxMyParaameter{}, {}, bad, {}));
        EXPECT_TRUE(contents.text.empty()) << bad;
    }
    EXPECT_EQ(decodePluginState(encodePluginState(FxMyParaameter{}, {}, "\U0001F972", {})).text, "\U0001F972");
}
