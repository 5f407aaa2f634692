#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Foundation/NSBundle.h"

namespace fs = std::filesystem;

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("vexilo-bundle-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "Contents/Resources/en.lproj");
        fs::create_directories(root_ / "Contents/Resources/zh-Hans.lproj");
        write("Contents/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
              "<key>CFBundleShortVersionString</key><string>2.1</string>"
              "<key>CFBundleDevelopmentRegion</key><string>en</string></dict></plist>");
        write("Contents/Resources/en.lproj/Localizable.strings", "\"开始分析\" = \"Start Analysis\";");
        write("Contents/Resources/en.lproj/Localizable_upate.strings", "\"取消\" = \"Cancel\";");
        write("Contents/Resources/zh-Hans.lproj/Localizable.strings", "\"开始分析\" = \"开始分析\";");
        write("Contents/Resources/small.png", "png");
        write("Contents/Resources/en.lproj/Local.nib", "nib");
        saved_ = std::getenv("LANGUAGE") ? std::getenv("LANGUAGE") : "";
    }
    void TearDown() override {
        ::setenv("LANGUAGE", saved_.c_str(), 1);
        fs::remove_all(root_);
    }
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

    fs::path root_;
    std::string saved_;
};

TEST_F(BundleTest, InfoDictionaryAndResources) {
    auto bundle = NSBundle::bundleWithPath(root_.string());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(*bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), PlistValue("2.1"));
    EXPECT_EQ(bundle->pathForResource("small", "png"), (root_ / "Contents/Resources/small.png").string());
    ::setenv("LANGUAGE", "en", 1);
    EXPECT_EQ(bundle->pathForResource("Local", "nib"), (root_ / "Contents/Resources/en.lproj/Local.nib").string());
    EXPECT_FALSE(bundle->pathForResource("missing", "png"));
    EXPECT_FALSE(NSBundle::bundleWithPath((root_ / "nope").string()));
}

TEST_F(BundleTest, LocalizedLookupFollowsTheLocaleAndFallsBackToTheKey) {
    auto bundle = NSBundle::bundleWithPath(root_.string());
    struct Case {
        const char* language;
        const char* expected;
    } cases[] = {{"en_US", "Start Analysis"}, {"zh_CN", "开始分析"}, {"fr", "Start Analysis"}, {"de:zh", "开始分析"}};
    for (const auto& c : cases) {
        ::setenv("LANGUAGE", c.language, 1);
        EXPECT_EQ(bundle->localizedStringForKey("开始分析", "", ""), c.expected) << c.language;
    }
    ::setenv("LANGUAGE", "en", 1);
    EXPECT_EQ(bundle->localizedStringForKey("没有翻译", "", ""), "没有翻译");
    EXPECT_EQ(bundle->localizedStringForKey("没有翻译", "default", ""), "default");
    EXPECT_EQ(bundle->localizedStringForKey("取消", "", "Localizable_upate"), "Cancel");
    EXPECT_EQ(bundle->localizedStringForKey("取消", "", "Localizable"), "取消");
}

TEST_F(BundleTest, MainBundleCanBeSetAndClassesFindTheirBundle) {
    NSBundle::setMainBundlePath(root_.string());
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), root_.string());
    EXPECT_EQ(NSBundle::bundleForClass("Unregistered")->bundlePath(), root_.string());
    ::setenv("LANGUAGE", "en", 1);
    EXPECT_EQ(NSLocalizedString("开始分析"), "Start Analysis");
}
