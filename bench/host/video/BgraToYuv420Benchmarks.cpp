// BGRA to YUV 4:2:0 for one 1920x1080 frame: the writer's own conversion on the task scheduler,
// against swscale on its slice threads (what the writer used before). CPU is the whole process.
#include <benchmark/benchmark.h>

#include "host/video/BgraToYuv420.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

VideoFrame sampleFrame() {
    VideoFrame frame;
    frame.resize(kWidth, kHeight);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    return frame;
}

AVFrame* yuvPicture() {
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = kWidth;
    picture->height = kHeight;
    if (av_frame_get_buffer(picture, 0) < 0) std::abort();
    return picture;
}

void BM_BgraToYuv420(benchmark::State& state) {
    const VideoFrame frame = sampleFrame();
    AVFrame* picture = yuvPicture();
    for (auto _ : state) {
        convertBgraToYuv420(frame, {picture->data[0], picture->linesize[0], picture->data[1], picture->linesize[1],
                                    picture->data[2], picture->linesize[2]},
                            1);
        benchmark::DoNotOptimize(picture->data[0][0]);
    }
    av_frame_free(&picture);
}

void BM_SwscaleBgraToYuv420(benchmark::State& state) {
    VideoFrame frame = sampleFrame();
    AVFrame* picture = yuvPicture();
    AVFrame* source = av_frame_alloc();
    source->format = AV_PIX_FMT_BGRA;
    source->width = kWidth;
    source->height = kHeight;
    if (av_frame_get_buffer(source, 0) < 0) std::abort();
    std::copy(frame.pixels.begin(), frame.pixels.end(), source->data[0]);
    SwsContext* context = sws_alloc_context();
    av_opt_set_int(context, "srcw", kWidth, 0);
    av_opt_set_int(context, "srch", kHeight, 0);
    av_opt_set_int(context, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(context, "dstw", kWidth, 0);
    av_opt_set_int(context, "dsth", kHeight, 0);
    av_opt_set_int(context, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(context, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(context, "threads", 0, 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) std::abort();
    for (auto _ : state) {
        sws_scale_frame(context, picture, source);
        benchmark::DoNotOptimize(picture->data[0][0]);
    }
    sws_freeContext(context);
    av_frame_free(&source);
    av_frame_free(&picture);
}

}  // namespace

BENCHMARK(BM_BgraToYuv420)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SwscaleBgraToYuv420)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
