// Small helpers shared by the reader and the writer (FFmpeg types; not a public header).
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

// Owning pointers for FFmpeg's allocations.
struct FfmpegFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, FfmpegFree>;
using FramePtr = std::unique_ptr<AVFrame, FfmpegFree>;
using PacketPtr = std::unique_ptr<AVPacket, FfmpegFree>;

// FFmpeg's text for an AVERROR code ("Invalid data found when processing input").
std::string ffmpegErrorText(int code);

// Applies the video layer's default log level once per process.
void initializeVideoLibrary();
