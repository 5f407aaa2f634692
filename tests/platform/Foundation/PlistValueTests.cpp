#include <gtest/gtest.h>

#include "Foundation/PlistValue.h"

TEST(PlistValue, NumbersKeepTheirKind) {
    EXPECT_NE(PlistValue(true), PlistValue(1));
    EXPECT_NE(PlistValue(1), PlistValue(1.0));
    EXPECT_EQ(PlistValue(std::int64_t{3}), PlistValue(3));
    EXPECT_TRUE(PlistValue(2.5).get<NSNumber>()->isFloat());
    EXPECT_EQ(PlistValue(2.9).get<NSNumber>()->longLongValue(), 2);
    EXPECT_EQ(PlistValue(-1e300).get<NSNumber>()->longLongValue(), std::numeric_limits<std::int64_t>::min());
}

TEST(PlistValue, DeepEqualityAndTypedLookup) {
    NSDictionary a{{"list", PlistValue(NSArray{PlistValue(1), PlistValue("x")})}, {"data", PlistValue(NSData{1, 2})}};
    NSDictionary b = a;
    EXPECT_EQ(PlistValue(a), PlistValue(b));
    b["list"].get<NSArray>()->push_back(PlistValue(NSNull{}));
    EXPECT_NE(PlistValue(a), PlistValue(b));
    EXPECT_NE(valueForKey<NSData>(a, "data"), nullptr);
    EXPECT_EQ(valueForKey<NSData>(a, "list"), nullptr);
    EXPECT_EQ(valueForKey<NSData>(a, "missing"), nullptr);
}

TEST(PlistValue, DescriptionShowsStructureAndDataLength) {
    NSDictionary d{{"Face_list", PlistValue(NSData(32, 0xab))}, {"n", PlistValue(7)}, {"name", PlistValue("a b")}};
    const std::string text = PlistValue(d).description();
    EXPECT_NE(text.find("Face_list = {length = 32, bytes = 0xabababab"), std::string::npos) << text;
    EXPECT_NE(text.find("n = 7;"), std::string::npos);
    EXPECT_NE(text.find("name = \"a b\";"), std::string::npos);
}
