#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CoreMedia/CMTime.h"

TEST(CMTime, LayoutIsTheTwentyFourByteRecord) {
    const CMTime t{0x0102030405060708, 600, kCMTimeFlags_Valid, 9};
    unsigned char bytes[24];
    std::memcpy(bytes, &t, 24);
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[8], 600 & 0xFF);
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[16], 9);
}

TEST(CMTime, ArithmeticAcrossTimescales) {
    const CMTime a = CMTimeMake(1001, 30000), b = CMTimeMake(1, 25);
    EXPECT_NEAR(CMTimeGetSeconds(CMTimeSubtract(b, a)), 0.04 - 1001.0 / 30000, 1e-12);
    EXPECT_EQ(CMTimeCompare(a, b), -1);
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 2), CMTimeMake(2, 4)), 0);
    EXPECT_FALSE(CMTIME_IS_VALID(CMTimeSubtract(kCMTimeInvalid, a)));
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
}

TEST(CMTime, DictionaryFormRoundTripsAndMissingKeysGiveInvalid) {
    const CMTime t{-7, 30000, kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded, 2};
    const NSDictionary d = CMTimeCopyAsDictionary(t);
    ASSERT_EQ(d.size(), 4u);
    const CMTime back = CMTimeMakeFromDictionary(d);
    EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);

    for (const char* key : {"value", "timescale", "flags", "epoch"}) {
        NSDictionary missing = d;
        missing.erase(key);
        EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMakeFromDictionary(missing))) << key;
        NSDictionary wrongKind = d;
        wrongKind[key] = PlistValue("1");
        EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMakeFromDictionary(wrongKind))) << key;
    }
}
