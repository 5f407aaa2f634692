#include "host/cli/VideoClip.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

#include "Foundation/NSLog.h"
#include "host/video/FrameRotation.h"
#include "host/video/VideoError.h"

namespace {
// Wide enough for a time times a rate times a time scale.
__extension__ typedef __int128 Wide;

// The stated length, or, when the file states none, the length of its pictures counted through.
double lengthOf(const std::filesystem::path& path, const VideoInfo& info, double frameSeconds) {
    if (info.durationSeconds > 0) return info.durationSeconds;
    VideoReader reader(path);
    VideoFrame frame;
    double end = 0;
    while (reader.read(frame)) end = frame.seconds() + frameSeconds;
    return end;
}

std::string at(std::int64_t frame, Rational rate) {
    return stringWithFormat("frame %lld (%.3f s)", static_cast<long long>(frame),
                            static_cast<double>(frame) * rate.den / rate.num);
}
}  // namespace

VideoClip::VideoClip(const std::filesystem::path& path, std::shared_ptr<ClipIdentity> identity)
    : reader_(path), identity_(identity ? std::move(identity) : std::make_shared<ClipIdentity>()) {
    const VideoInfo& info = reader_.info();
    rate_ = info.frameRate.num > 0 && info.frameRate.den > 0 ? info.frameRate : Rational{30, 1};
    turns_ = quarterTurns(info.rotationDegrees);
    const double frameSeconds = 1 / rate_.value();
    const double length = lengthOf(path, info, frameSeconds);
    frames_ = std::max<std::int64_t>(1, std::llround(length / frameSeconds));
    // A length stated for the video itself is exact; one stated for the whole file may include a
    // longer sound track.
    const bool exact = info.durationIsTheVideos || info.statedFrameCount > 0;
    slack_ = exact ? 2 * frameSeconds : std::max(2 * frameSeconds, 0.5);

    if (!reader_.read(held_)) throw VideoError(path, "the video has no frames");
    decoded_ = 1;
    std::string error;
    if (!decodeAhead(&error)) throw VideoError(path, error);
    *identity_ = ClipIdentity{frames_, frameDuration(), width(), height(), length, {}};
}

CMTime VideoClip::frameDuration() const { return CMTimeMake(rate_.den, rate_.num); }

CMTimeRange VideoClip::timeRange() const {
    return CMTimeRangeMake(kCMTimeZero, CMTimeMake(static_cast<std::int64_t>(rate_.den) * frames_, rate_.num));
}

bool VideoClip::decodeAhead(std::string* error) {
    try {
        nextPending_ = reader_.read(next_);
    } catch (const VideoError& e) {
        *error = e.what();
        return false;
    }
    if (nextPending_) ++decoded_;
    return true;
}

std::optional<std::string> VideoClip::expectContentOf(const ClipIdentity& analysed) {
    expected_ = analysed;
    if (frame_ > 0 || analysed.fingerprints.empty() || analysed.fingerprints.front().frame != 0) return std::nullopt;
    VideoFrame first;
    if (turns_ != 0) rotateFrame(held_, turns_, &first);
    if (samePicture(analysed.fingerprints.front(), fingerprintOf(0, turns_ ? first : held_))) return std::nullopt;
    return "its first frame is not that of the clip it was analysed from";
}

FrameRead VideoClip::fail(const std::string& why, std::string* error) const {
    *error = why + (frame_ > 0 ? "; the last good frame is " + at(frame_ - 1, rate_) : "");
    return FrameRead::Failed;
}

FrameRead VideoClip::readFrame(VideoFrame* frame, std::string* error) {
    if (frame_ >= frames_) return FrameRead::End;
    // Due for a frame when it is shown by the frame's middle: time * rate <= frame + 1/2.
    auto due = [&](const VideoFrame& picture, std::int64_t frame) {
        return static_cast<Wide>(picture.timeValue) * 2 * rate_.num <=
               static_cast<Wide>(2 * frame + 1) * rate_.den * picture.timeScale;
    };
    while (nextPending_ && due(next_, frame_)) {
        std::swap(held_, next_);
        if (!decodeAhead(error)) return fail(*error, error);
    }
    if (!nextPending_) {
        const VideoInfo& info = reader_.info();
        const double frameStart = static_cast<double>(frame_) * rate_.den / rate_.num;
        const bool countShort = info.statedFrameCount > 0 && decoded_ + 2 < info.statedFrameCount;
        const bool timeShort = frameStart > held_.seconds() + 1 / rate_.value() + slack_;
        if (countShort || timeShort) {
            return fail(info.path.string() +
                            stringWithFormat(": the video ends after %lld pictures (%.3f s), not %lld frames (%.3f s) as "
                                             "stated (is the file cut short?)",
                                             static_cast<long long>(decoded_), held_.seconds() + 1 / rate_.value(),
                                             static_cast<long long>(frames_), identity_->durationSeconds),
                        error);
        }
    }

    if (turns_ == 0) {
        // A picture that no later frame shows is handed over instead of copied, for the
        // caller's buffer of its size, which the next picture is decoded into.
        const bool shownAgain = !nextPending_ || !due(next_, frame_ + 1);
        if (!shownAgain && frame->pixels.size() == held_.pixels.size()) std::swap(*frame, held_);
        else *frame = held_;
    } else {
        rotateFrame(held_, turns_, frame);
    }
    frame->timeValue = static_cast<std::int64_t>(rate_.den) * frame_;
    frame->timeScale = rate_.num;

    const auto printed = fingerprintedFrames(frames_);
    if (std::find(printed.begin(), printed.end(), frame_) != printed.end()) {
        FrameFingerprint print = fingerprintOf(frame_, *frame);
        if (expected_) {
            const auto& known = expected_->fingerprints;
            auto same = std::find_if(known.begin(), known.end(), [&](const FrameFingerprint& f) { return f.frame == frame_; });
            if (same != known.end() && !samePicture(*same, print))
                return fail(reader_.info().path.string() + ": " + at(frame_, rate_) +
                                " differs from the clip the project was analysed from",
                            error);
        }
        identity_->fingerprints.push_back(std::move(print));
    }
    ++frame_;
    return FrameRead::Frame;
}

ClipOpener videoClipOpenedAhead(const std::filesystem::path& path, std::shared_ptr<ClipIdentity> identity) {
    struct Ahead {
        std::string error;
        std::future<std::unique_ptr<FrameSource>> clip;  // waited for when the opener goes
    };
    ClipOpener open = videoClipOpener(path, std::move(identity));
    auto ahead = std::make_shared<Ahead>();
    ahead->clip = std::async(std::launch::async, [open, error = &ahead->error] { return open(error); });
    return [open, ahead](std::string* error) -> std::unique_ptr<FrameSource> {
        if (!ahead->clip.valid()) return open(error);
        std::unique_ptr<FrameSource> clip = ahead->clip.get();
        if (!clip) *error = ahead->error;
        return clip;
    };
}

ClipOpener videoClipOpener(const std::filesystem::path& path, std::shared_ptr<ClipIdentity> identity) {
    return [path, identity](std::string* error) -> std::unique_ptr<FrameSource> {
        try {
            if (identity) *identity = ClipIdentity{};
            return std::make_unique<VideoClip>(path, identity);
        } catch (const VideoError& e) {
            *error = e.what();
            return nullptr;
        }
    };
}
