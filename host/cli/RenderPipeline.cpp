#include "host/cli/RenderPipeline.h"

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Foundation/NSLog.h"

namespace {
struct FramePair {
    VideoFrame source;
    VideoFrame rendered;
};

// Frames are large; reusing their buffers spares an allocation and page faults per frame.
class FramePool {
public:
    std::unique_ptr<FramePair> take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return std::make_unique<FramePair>();
        auto pair = std::move(free_.back());
        free_.pop_back();
        return pair;
    }
    void give(std::unique_ptr<FramePair> pair) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(pair));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<FramePair>> free_;
};
}  // namespace

bool renderClip(EffectSession& session, FrameSource& clip, VideoWriter& writer, const RenderOptions& options) {
    const int threads = std::max(1, options.threads);
    FramePool pool;
    bool cancelled = false;
    std::int64_t written = 0;

    auto read = [&](tbb::flow_control& control) -> FramePair* {
        if (options.cancel && options.cancel->load()) {
            cancelled = true;
            control.stop();
            return nullptr;
        }
        auto pair = pool.take();
        std::string error;
        const FrameRead got = clip.readFrame(&pair->source, &error);
        if (got == FrameRead::Failed) throw std::runtime_error(error);
        if (got == FrameRead::End) {
            pool.give(std::move(pair));
            control.stop();
            return nullptr;
        }
        return pair.release();
    };
    auto render = [&](FramePair* pair) -> FramePair* {
        std::unique_ptr<FramePair> owned(pair);
        std::string error;
        if (!session.renderFrame(owned->source, &owned->rendered, kFxQuality_HIGH, &error))
            throw std::runtime_error(
                stringWithFormat("frame at %.3f s: %s", owned->source.seconds(), error.c_str()));
        return owned.release();
    };
    auto write = [&](FramePair* pair) {
        std::unique_ptr<FramePair> owned(pair);
        writer.write(owned->rendered);
        pool.give(std::move(owned));
        if (options.onFrame) options.onFrame(++written);
    };

    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_pipeline(
            static_cast<std::size_t>(threads) + 2,
            tbb::make_filter<void, FramePair*>(tbb::filter_mode::serial_in_order, read) &
                tbb::make_filter<FramePair*, FramePair*>(tbb::filter_mode::parallel, render) &
                tbb::make_filter<FramePair*, void>(tbb::filter_mode::serial_in_order, write));
    });
    return !cancelled;
}
