#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Foundation/NSPropertyListSerialization.h"

namespace {
PlistValue sample() {
    return PlistValue(NSDictionary{
        {"flag", PlistValue(true)},
        {"count", PlistValue(std::int64_t{-42})},
        {"big", PlistValue(std::int64_t{1} << 40)},
        {"ratio", PlistValue(0.25)},
        {"text", PlistValue("数据 😀")},
        {"bytes", PlistValue(NSData{0, 1, 2, 255})},
        {"empty", PlistValue(NSDictionary{})},
        {"list", PlistValue(NSArray{PlistValue(1), PlistValue(NSArray{})})},
    });
}
}  // namespace

TEST(PropertyList, RoundTripsInBothFormatsKeepingKinds) {
    for (auto format : {NSPropertyListFormat::XML, NSPropertyListFormat::Binary}) {
        const NSData bytes = NSPropertyListSerialization::dataWithPropertyList(sample(), format);
        auto back = NSPropertyListSerialization::propertyListWithData(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, sample());
    }
}

TEST(PropertyList, DamagedInputGivesAnErrorNotACrash) {
    const NSData xml = NSPropertyListSerialization::dataWithPropertyList(sample(), NSPropertyListFormat::XML);
    const std::vector<NSData> damaged = {
        {},
        NSData{'h', 'e', 'l', 'l', 'o'},
        NSData(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(xml.size() / 2)),
        NSData{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3},
    };
    for (const auto& bytes : damaged) {
        std::string error;
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PropertyList, WriteReplacesAtomicallyAndReportsUnwritablePaths) {
    const auto dir = std::filesystem::temp_directory_path() / "vexilo-plist-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "p.plist").string();
    ASSERT_TRUE(NSPropertyListSerialization::writePropertyList(sample(), path, NSPropertyListFormat::XML));
    auto back = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    std::string error;
    EXPECT_FALSE(NSPropertyListSerialization::writePropertyList(sample(), "/nonexistent-dir/x.plist",
                                                                NSPropertyListFormat::XML, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.plist"), std::string::npos);
    std::filesystem::remove_all(dir);
}
