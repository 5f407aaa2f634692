// The host's timeline over a variable-rate file: one frame per frame length of the stated rate,
// each showing the last picture due by the middle of its frame.
#include <gtest/gtest.h>

#include <fstream>

#include "TestClip.h"
#include "host/cli/VideoClip.h"
#include "host/video/VideoWriter.h"

TEST(VideoClip, RepeatsAndDropsPicturesByTheirTimes) {
    TempFolder folder;
    const auto path = folder / "vfr.mkv";
    // Picture i is a plain grey of its own level, shown at times[i] milliseconds.
    const std::int64_t times[] = {0, 100, 180, 320, 400, 410, 500, 700, 800, 900};
    auto level = [](int picture) { return 20 + 22 * picture; };
    {
        VideoWriterSettings settings;
        settings.width = 32;
        settings.height = 16;
        settings.frameRate = {10, 1};
        settings.timeBase = {1, 1000};
        settings.crf = 0;
        VideoWriter writer(path, settings);
        VideoFrame frame;
        frame.resize(32, 16);
        frame.timeScale = 1000;
        for (int i = 0; i < 10; ++i) {
            for (std::size_t p = 0; p < frame.pixels.size(); ++p)
                frame.pixels[p] = static_cast<std::uint8_t>(p % 4 == 3 ? 255 : level(i));
            frame.timeValue = times[i];
            writer.write(frame);
        }
        writer.finish();
    }

    VideoClip clip(path);
    EXPECT_EQ(clip.frameRate(), (Rational{10, 1}));
    EXPECT_EQ(clip.expectedFrames(), 10);
    // The picture due by frame k's middle, k * 100 + 50 ms: 400 is passed over for 410, 500 shown twice.
    const int shown[] = {0, 1, 2, 3, 5, 6, 6, 7, 8, 9};
    VideoFrame frame;
    std::string error;
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(clip.readFrame(&frame, &error), FrameRead::Frame) << error;
        EXPECT_EQ(frame.timeValue * 10, static_cast<std::int64_t>(k) * frame.timeScale) << "frame " << k;
        EXPECT_NEAR(frame.pixelFromTop(16, 8)[1], level(shown[k]), 3) << "frame " << k;
    }
    EXPECT_EQ(clip.readFrame(&frame, &error), FrameRead::End);
}

// Opened ahead: the first pass gets the clip opened beforehand (with its identity), a broken file
// its reason, and every later pass a clip opened anew.
TEST(VideoClip, OpenedAheadGivesTheFirstPassItsClipAndLaterPassesNewOnes) {
    TempFolder folder;
    TestClipSpec spec;
    spec.audioEncoder.clear();
    makeTestClip(folder / "clip.mp4", spec);
    auto identity = std::make_shared<ClipIdentity>();
    const ClipOpener opener = videoClipOpenedAhead(folder / "clip.mp4", identity);
    for (int pass = 0; pass < 2; ++pass) {
        std::string error;
        const auto clip = opener(&error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(identity->frames, spec.frames);
        VideoFrame frame;
        int frames = 0;
        while (clip->readFrame(&frame, &error) == FrameRead::Frame) ++frames;
        EXPECT_EQ(frames, spec.frames) << "pass " << pass;
    }

    {
        std::ofstream(folder / "broken.mp4") << "not a video";
    }
    const ClipOpener broken = videoClipOpenedAhead(folder / "broken.mp4");
    std::string error;
    EXPECT_FALSE(broken(&error));
    EXPECT_NE(error.find("broken.mp4"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(broken(&error));
    EXPECT_FALSE(error.empty());
}
