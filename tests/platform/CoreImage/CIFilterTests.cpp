#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreImage/CIFilter.h"
#include "CoreImage/CIFilterDefinition.h"

namespace {

TEST(CIFilter, MakesEveryBuiltInFilterByNameAndNoFilterForAnUnknownName) {
    for (const char* name : {"CIRadialGradient", "CISourceOverCompositing", "CISourceInCompositing", "CIBlendWithMask",
                             "CIGaussianBlur", "CIConstantColorGenerator", "CIPixellate", "CIBumpDistortion",
                             "CIAttributedTextImageGenerator"}) {
        auto filter = CIFilter::filterWithName(name);
        ASSERT_TRUE(filter) << name;
        EXPECT_EQ(filter->name(), name);
    }
    EXPECT_EQ(CIFilter::filterWithName("CINoSuchFilter"), nullptr);
    EXPECT_EQ(CIFilter::filterWithName("cipixellate"), nullptr);
    EXPECT_EQ(registeredFilterNames().size(), 9u);
}

TEST(CIFilter, StartsWithThePlatformDefaults) {
    auto pixellate = CIFilter::filterWithName("CIPixellate");
    EXPECT_EQ(std::get<CIVector>(pixellate->valueForKey(kCIInputCenterKey)), CIVector(150, 150));
    EXPECT_EQ(std::get<NSNumber>(pixellate->valueForKey(kCIInputScaleKey)).doubleValue(), 8);
    auto bump = CIFilter::filterWithName("CIBumpDistortion");
    EXPECT_EQ(std::get<NSNumber>(bump->valueForKey(kCIInputRadiusKey)).doubleValue(), 300);
    EXPECT_EQ(std::get<NSNumber>(bump->valueForKey(kCIInputScaleKey)).doubleValue(), 0.5);
    auto blur = CIFilter::filterWithName("CIGaussianBlur");
    EXPECT_EQ(std::get<NSNumber>(blur->valueForKey(kCIInputRadiusKey)).doubleValue(), 10);
    auto text = CIFilter::filterWithName("CIAttributedTextImageGenerator");
    EXPECT_EQ(std::get<NSNumber>(text->valueForKey("inputScaleFactor")).doubleValue(), 1);
}

TEST(CIFilter, RejectsUnknownKeysAndValuesOfTheWrongKindNamingTheFilter) {
    auto filter = CIFilter::filterWithName("CIGaussianBlur");
    try {
        filter->setValue(CINumber(1), "inputSigma");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("CIGaussianBlur"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("inputSigma"));
    }
    EXPECT_THROW(filter->setValue(CIColor::blackColor(), kCIInputRadiusKey), std::invalid_argument);
    EXPECT_THROW(filter->setValue(std::shared_ptr<CIImage>(), kCIInputImageKey), std::invalid_argument);
    EXPECT_THROW(CIFilter::filterWithName("CIPixellate", {{"inputAngle", CINumber(1)}}), std::invalid_argument);
}

TEST(CIFilter, GivesNoOutputImageWhileARequiredInputIsUnset) {
    auto blend = CIFilter::filterWithName("CIBlendWithMask");
    EXPECT_EQ(blend->outputImage(), nullptr);
    auto image = CIImage::imageWithColor(CIColor::blackColor());
    blend->setValue(image, kCIInputImageKey);
    blend->setValue(image, kCIInputBackgroundImageKey);
    EXPECT_EQ(blend->outputImage(), nullptr);
    blend->setValue(image, kCIInputMaskImageKey);
    EXPECT_NE(blend->outputImage(), nullptr);
    blend->setValue(CIValue{}, kCIInputMaskImageKey);
    EXPECT_EQ(blend->outputImage(), nullptr);

    EXPECT_EQ(CIFilter::filterWithName("CIConstantColorGenerator")->outputImage(), nullptr);
    auto blur = CIFilter::filterWithName("CIGaussianBlur", {{kCIInputImageKey, image}});
    blur->setValue(CIValue{}, kCIInputRadiusKey);
    EXPECT_EQ(blur->outputImage(), nullptr);
}

TEST(CIFilter, AcceptsIntegerNumbersForNumberInputs) {
    auto image = CIImage::imageWithColor(CIColor::blackColor());
    auto filter = CIFilter::filterWithName("CIPixellate",
                                           {{kCIInputImageKey, image}, {kCIInputScaleKey, NSNumber::numberWithLongLong(22)}});
    EXPECT_NE(filter->outputImage(), nullptr);
}

}  // namespace
