// A demuxer opened on a local file through FileIo, its streams probed. Not a public header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "host/video/FileIo.h"

extern "C" {
#include <libavformat/avformat.h>
}

class InputFile {
public:
    // Throws VideoError when the file is missing, unreadable or not a media file.
    explicit InputFile(const std::filesystem::path& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    AVFormatContext* format() const { return format_.get(); }
    const std::filesystem::path& path() const { return path_; }
    // Index of the stream FFmpeg picks for `type` (the default or best one), or -1.
    int bestStream(AVMediaType type) const;
    // Start of the file's timeline in `timeBase` units. Subtracted from every timestamp, so a file
    // starts at (about) zero while its streams stay in step.
    std::int64_t startOffset(AVRational timeBase) const;
    // Next packet into `packet`; false at the end. Throws VideoError on a read error.
    bool readPacket(AVPacket* packet) const;

    [[noreturn]] void fail(std::string_view problem) const;

private:
    std::filesystem::path path_;
    struct CloseInput {
        void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
    };
    std::unique_ptr<FileIo> io_;  // outlives the demuxer that reads through it
    std::unique_ptr<AVFormatContext, CloseInput> format_;
};
