// Small helpers shared by the reader and the writer (FFmpeg types; not a public header).
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

// FFmpeg's text for an AVERROR code ("Invalid data found when processing input").
std::string ffmpegErrorText(int code);

// Applies the video layer's default log level once per process.
void initializeVideoLibrary();
