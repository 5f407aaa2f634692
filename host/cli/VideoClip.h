// A video file on the host's timeline, as an editing application shows it: upright (the file's
// display rotation applied) and at one constant frame rate, the video's stated rate (its average
// when it states none). Timeline frame k lies at k frame lengths from the file's start and shows
// the last decoded picture due by the middle of that frame, so pictures are repeated or dropped
// by their presentation times. Analysis and render read the same frames.
//
// The timeline ends at the video's stated length. A file that cannot be decoded on, or whose
// pictures end well before its stated length (a cut download), fails the read with a line naming
// the last good frame, never passes a shortened clip off as whole.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "host/core/ClipIdentity.h"
#include "host/core/FrameSource.h"
#include "host/video/VideoReader.h"

class VideoClip : public FrameSource {
public:
    // Reads the first picture. Throws VideoError when the file is missing, damaged or holds no
    // video.
    // `identity`, when given, is filled in as the clip is read (so it outlives the clip).
    explicit VideoClip(const std::filesystem::path& path, std::shared_ptr<ClipIdentity> identity = nullptr);

    CMTimeRange timeRange() const override;
    CMTime frameDuration() const override;
    FrameRead readFrame(VideoFrame* frame, std::string* error) override;

    const VideoInfo& info() const { return reader_.info(); }
    // Frames on the timeline.
    std::int64_t expectedFrames() const { return frames_; }
    // Upright picture size.
    int width() const { return turns_ % 2 ? info().height : info().width; }
    int height() const { return turns_ % 2 ? info().width : info().height; }
    // The timeline's rate, frames per second.
    Rational frameRate() const { return rate_; }

    // The clip's identity; its fingerprints are those of the frames read so far.
    const ClipIdentity& identity() const { return *identity_; }
    // From now on reads fail when a fingerprinted frame differs from that of `analysed`. Says
    // at once why when the first frame differs already.
    std::optional<std::string> expectContentOf(const ClipIdentity& analysed);

private:
    // Decodes the next picture into next_; false at the end.
    bool decodeAhead(std::string* error);
    // Fails the read at timeline frame `frame_`: why, and the last good frame.
    FrameRead fail(const std::string& why, std::string* error) const;

    VideoReader reader_;
    Rational rate_;
    std::int64_t frames_ = 0;
    int turns_ = 0;
    VideoFrame held_;  // the picture shown now (once handed over, a buffer for the next picture)
    VideoFrame next_;  // the picture after it, decoded ahead
    bool nextPending_ = false;
    std::int64_t decoded_ = 0;  // pictures decoded so far
    std::int64_t frame_ = 0;    // the next timeline frame
    double slack_ = 0;          // seconds the pictures may end before the stated length
    std::shared_ptr<ClipIdentity> identity_;
    std::optional<ClipIdentity> expected_;
};

// Opens the file anew for each pass; `identity`, when given, receives each pass's clip identity.
ClipOpener videoClipOpener(const std::filesystem::path& path, std::shared_ptr<ClipIdentity> identity = nullptr);
// The same, but the first pass's clip starts opening now, on a thread of its own (opening decodes
// the first pictures: about 0.15 s at 1080p), so it opens while the caller does other work.
ClipOpener videoClipOpenedAhead(const std::filesystem::path& path, std::shared_ptr<ClipIdentity> identity = nullptr);
