#include "TestClip.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int kBackgroundLuma = 40;
constexpr int kSquareLuma = 235;

void check(int result, const std::string& what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error("test clip: " + what + ": " + text);
    }
}

struct Track {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    ~Track() {
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
    }
};

AVCodecContext* makeEncoder(const std::string& name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) throw std::runtime_error("test clip: no encoder " + name);
    return avcodec_alloc_context3(codec);
}

void openTrack(Track& track, AVFormatContext* output) {
    if (output->oformat->flags & AVFMT_GLOBALHEADER) track.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    track.encoder->thread_count = 0;
    check(avcodec_open2(track.encoder, track.encoder->codec, nullptr), "open encoder");
    track.stream = avformat_new_stream(output, nullptr);
    check(avcodec_parameters_from_context(track.stream->codecpar, track.encoder), "stream parameters");
    track.stream->time_base = track.encoder->time_base;
    track.frame = av_frame_alloc();
}

void drain(Track& track, AVFormatContext* output, const AVFrame* frame) {
    check(avcodec_send_frame(track.encoder, frame), "encode");
    AVPacket* packet = av_packet_alloc();
    for (;;) {
        const int received = avcodec_receive_packet(track.encoder, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
        check(received, "encode");
        av_packet_rescale_ts(packet, track.encoder->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        check(av_interleaved_write_frame(output, packet), "write");
    }
    av_packet_free(&packet);
}

void drawPicture(AVFrame* frame, const TestClipSpec& spec, int index) {
    const SquarePlace square = squareAt(spec, index);
    for (int y = 0; y < spec.height; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < spec.width; ++x) {
            int luma = kBackgroundLuma;
            if (spec.textured) {
                const unsigned grain = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u) ^
                                       (static_cast<unsigned>(index) * 83492791u);
                const double wave = std::sin((x + 3 * index) / 23.0) * std::cos((y - 2 * index) / 17.0);
                luma += 60 + static_cast<int>(50 * wave) + static_cast<int>(grain % 9);
            }
            const bool inside = x >= square.left && x < square.left + square.size && y >= square.top &&
                                y < square.top + square.size;
            row[x] = static_cast<std::uint8_t>(inside ? kSquareLuma : luma);
        }
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < spec.height / 2; ++y) {
            std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            for (int x = 0; x < spec.width / 2; ++x) row[x] = spec.textured ? static_cast<std::uint8_t>(128 + (y % 32) - 16) : 128;
        }
    }
}

void fillTone(AVFrame* frame, std::int64_t firstSample, int sampleRate) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double value = 0.3 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(firstSample + i) / sampleRate);
        for (int c = 0; c < channels; ++c) {
            if (format == AV_SAMPLE_FMT_FLTP) {
                reinterpret_cast<float*>(frame->data[c])[i] = static_cast<float>(value);
            } else if (format == AV_SAMPLE_FMT_S16) {
                reinterpret_cast<std::int16_t*>(frame->data[0])[i * channels + c] = static_cast<std::int16_t>(value * 32767);
            } else {
                throw std::runtime_error("test clip: unsupported sample format");
            }
        }
    }
}

}  // namespace

SquarePlace squareAt(const TestClipSpec& spec, int frame) {
    const int size = std::max(4, spec.height / 4) & ~1;
    const int travel = std::max(1, spec.width - size);
    return {(frame * 4) % travel, spec.height / 2 - size / 2 + (frame % 3) - 1, size};
}

void makeTestClip(const std::filesystem::path& path, const TestClipSpec& spec) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* output = nullptr;
    check(avformat_alloc_output_context2(&output, nullptr, nullptr, path.c_str()), "format for " + path.string());
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outputOwner(output, avformat_free_context);
    Track video;
    Track audio;

    if (!spec.videoEncoder.empty()) {
        video.encoder = makeEncoder(spec.videoEncoder);
        video.encoder->width = spec.width;
        video.encoder->height = spec.height;
        video.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        video.encoder->framerate = {spec.frameRate.num, spec.frameRate.den};
        video.encoder->time_base = av_inv_q(video.encoder->framerate);
        video.encoder->gop_size = 2 * std::max(1, static_cast<int>(spec.frameRate.value()));
        if (av_opt_find(video.encoder->priv_data, "crf", nullptr, 0, 0)) {
            av_opt_set(video.encoder->priv_data, "preset", "veryfast", 0);
            av_opt_set(video.encoder->priv_data, "crf", "20", 0);
        } else {
            video.encoder->global_quality = 2 * FF_QP2LAMBDA;
            video.encoder->flags |= AV_CODEC_FLAG_QSCALE;
        }
        openTrack(video, output);
        video.stream->avg_frame_rate = video.encoder->framerate;
        video.frame->format = video.encoder->pix_fmt;
        video.frame->width = spec.width;
        video.frame->height = spec.height;
        check(av_frame_get_buffer(video.frame, 0), "picture");
    }
    if (!spec.audioEncoder.empty()) {
        audio.encoder = makeEncoder(spec.audioEncoder);
        audio.encoder->sample_rate = spec.sampleRate;
        audio.encoder->sample_fmt = audio.encoder->codec->sample_fmts[0];
        av_channel_layout_default(&audio.encoder->ch_layout, spec.channels);
        audio.encoder->time_base = {1, spec.sampleRate};
        audio.encoder->bit_rate = 96000;
        openTrack(audio, output);
        audio.frame->format = audio.encoder->sample_fmt;
        audio.frame->sample_rate = spec.sampleRate;
        av_channel_layout_copy(&audio.frame->ch_layout, &audio.encoder->ch_layout);
        audio.frame->nb_samples = audio.encoder->frame_size > 0 ? audio.encoder->frame_size : 1024;
        check(av_frame_get_buffer(audio.frame, 0), "samples");
    }

    check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "open " + path.string());
    check(avformat_write_header(output, nullptr), "header");
    std::int64_t samples = 0;
    const double seconds = spec.frames * spec.frameRate.value() == 0 ? 0 : spec.frames / spec.frameRate.value();
    for (int i = 0; i < spec.frames; ++i) {
        if (video.encoder) {
            check(av_frame_make_writable(video.frame), "picture");
            drawPicture(video.frame, spec, i);
            video.frame->pts = i;
            drain(video, output, video.frame);
        }
        const double until = (i + 1) / spec.frameRate.value();
        while (audio.encoder && samples < static_cast<std::int64_t>(std::min(until, seconds) * spec.sampleRate)) {
            check(av_frame_make_writable(audio.frame), "samples");
            fillTone(audio.frame, samples, spec.sampleRate);
            audio.frame->pts = samples;
            drain(audio, output, audio.frame);
            samples += audio.frame->nb_samples;
        }
    }
    if (video.encoder) drain(video, output, nullptr);
    if (audio.encoder) drain(audio, output, nullptr);
    check(av_write_trailer(output), "trailer");
    avio_closep(&output->pb);
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexilo-video-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temp folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
