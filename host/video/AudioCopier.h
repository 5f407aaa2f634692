// Copies one file's audio stream into an output, packet for packet (never re-encoded), its
// timestamps shifted to the file's start as the reader shifts the video's, and rescaled to the
// output stream's time base. Reads its own demuxer, so memory stays bounded. Not a public header.
#pragma once

#include <filesystem>
#include <optional>

#include "host/video/FfmpegSupport.h"
#include "host/video/InputFile.h"

class AudioCopier {
public:
    // The best audio stream of `source`; throws VideoError when `source` cannot be read or has
    // no audio.
    explicit AudioCopier(const std::filesystem::path& source);
    AudioCopier(const AudioCopier&) = delete;
    AudioCopier& operator=(const AudioCopier&) = delete;

    // Adds the output stream with the source's codec parameters, before the header is written.
    // Throws VideoError naming `target` when its container cannot hold this codec.
    void addStream(AVFormatContext* output, const std::filesystem::path& target);
    // Writes every packet whose decoding time is at or before `time` (in `timeBase`), or all that
    // are left when `time` is empty. Returns an AVERROR or 0.
    int copyUntil(AVFormatContext* output, std::optional<std::int64_t> time, AVRational timeBase);

private:
    // Reads ahead one audio packet into `packet_`; false at the end.
    bool fetch();

    InputFile input_;
    AVStream* source_ = nullptr;
    AVStream* target_ = nullptr;
    PacketPtr packet_{av_packet_alloc()};
    bool holding_ = false;  // packet_ holds a fetched packet not yet written
    bool finished_ = false;
    std::int64_t start_ = 0;
};
