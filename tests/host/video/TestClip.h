// Small generated clips for the video tests and benchmarks, written with FFmpeg's API directly
// (independent of the writer under test): a bright square moving over a dark background, and
// a sine tone.
#pragma once

#include <filesystem>
#include <string>

#include "host/video/VideoInfo.h"

struct TestClipSpec {
    int width = 64;
    int height = 48;
    Rational frameRate{10, 1};
    int frames = 12;
    std::string videoEncoder = "mpeg4";  // empty: no video stream
    std::string audioEncoder = "aac";    // empty: no audio stream
    int sampleRate = 44100;
    int channels = 2;
    bool textured = false;  // gradients and grain under the square, so an encoder has real work
};

struct SquarePlace {
    int left, top, size;  // from the top-left corner of the picture
};
SquarePlace squareAt(const TestClipSpec& spec, int frame);

// Writes the clip; the container follows the file name. Throws std::runtime_error on failure.
void makeTestClip(const std::filesystem::path& path, const TestClipSpec& spec);

// A fresh folder under the test temp directory, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
