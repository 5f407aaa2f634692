#include "host/video/InputFile.h"

#include <cstring>

#include "host/video/FfmpegSupport.h"
#include "host/video/VideoError.h"

namespace {

// Demuxers that turn any text into pictures: a text file is not a video.
bool isTextDemuxer(const AVInputFormat* format) { return std::strcmp(format->name, "tty") == 0; }

}  // namespace

InputFile::InputFile(const std::filesystem::path& path) : path_(path), io_(FileIo::openForReading(path)) {
    initializeVideoLibrary();
    AVFormatContext* format = avformat_alloc_context();
    if (!format) fail("out of memory");
    format->pb = io_->context();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Playlists and the like may name further local files, never network addresses.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);  // frees on failure
    av_dict_free(&options);
    if (opened < 0) {
        if (opened == AVERROR_INVALIDDATA) fail("not a video file (unknown or damaged format)");
        fail("cannot read: " + ffmpegErrorText(opened));
    }
    format_.reset(format);
    if (isTextDemuxer(format_->iformat)) fail("not a video file (text)");
    const int probed = avformat_find_stream_info(format, nullptr);
    if (probed < 0) fail("cannot read its streams: " + ffmpegErrorText(probed));
}

int InputFile::bestStream(AVMediaType type) const {
    const int index = av_find_best_stream(format_.get(), type, -1, -1, nullptr, 0);
    return index < 0 ? -1 : index;
}

std::int64_t InputFile::startOffset(AVRational timeBase) const {
    if (format_->start_time == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(format_->start_time, AVRational{1, AV_TIME_BASE}, timeBase);
}

bool InputFile::readPacket(AVPacket* packet) const {
    const int result = av_read_frame(format_.get(), packet);
    if (result == AVERROR_EOF) return false;
    if (result < 0) fail("read failed: " + ffmpegErrorText(result));
    return true;
}

void InputFile::fail(std::string_view problem) const { throw VideoError(path_, problem); }
