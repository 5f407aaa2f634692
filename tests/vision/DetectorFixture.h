// A detector over scripted engines with a delegate that records every call, and capture of the
// console and system-log lines.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSProcessInfo.h"
#include "Vision/engine/ScriptedEngines.h"
#include "VisionTestImages.h"
#include "vision/My_Vision.h"

struct RecordingDelegate : My_VisionDelegate {
    struct Call {
        std::vector<std::shared_ptr<VNFaceObservation>> observations;
        CMTime time;
    };
    std::vector<Call> calls;
    void visionDidOutput(const std::vector<std::shared_ptr<VNFaceObservation>>& observations, CMTime time) override {
        calls.push_back({observations, time});
    }
};

class DetectorTest : public ::testing::Test {
protected:
    void TearDown() override { NSProcessInfo::processInfo().resetOperatingSystemVersion(); }

    std::shared_ptr<vn::ScriptedFaces> faces = std::make_shared<vn::ScriptedFaces>();
    std::shared_ptr<vn::ScriptedLandmarks> landmarks = std::make_shared<vn::ScriptedLandmarks>();
    std::shared_ptr<vn::ScriptedTrackers> trackers = std::make_shared<vn::ScriptedTrackers>();
    vn::ScopedEngines scope{{faces, landmarks, trackers}};

    std::shared_ptr<RecordingDelegate> recorder = std::make_shared<RecordingDelegate>();
    std::shared_ptr<My_Vision> vision = makeVision(SB_type_enum::face);
    CVPixelBufferRef frame = vision_test::blankPixelBuffer(80, 60);
    int frameNumber = 0;

    std::shared_ptr<My_Vision> makeVision(SB_type_enum type) {
        auto v = My_Vision::make(type);
        v->delegate = recorder;
        return v;
    }
    CMTime nextTime() { return CMTimeMake(frameNumber++, 30); }

    using Strategy = void (My_Vision::*)(const CVPixelBufferRef&, CMTime, CGImagePropertyOrientation);
    // Runs one frame; returns the number of delegate calls it made.
    int run(Strategy strategy) {
        const std::size_t before = recorder->calls.size();
        ((*vision).*strategy)(frame, nextTime(), kCGImagePropertyOrientationDownMirrored);
        return int(recorder->calls.size() - before);
    }
    const RecordingDelegate::Call& last() const { return recorder->calls.back(); }

    // Captures standard output and standard error around `body`.
    struct Lines {
        std::string out, err;
    };
    template <class Body>
    Lines capture(Body body) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        body();
        Lines lines;
        lines.out = testing::internal::GetCapturedStdout();
        lines.err = testing::internal::GetCapturedStderr();
        return lines;
    }
};

inline CGRect faceA() { return CGRectMake(0.1, 0.2, 0.3, 0.3); }
inline CGRect faceB() { return CGRectMake(0.6, 0.5, 0.25, 0.25); }

inline void expectBox(const std::shared_ptr<VNFaceObservation>& o, const CGRect& r) {
    EXPECT_NEAR(o->boundingBox().origin.x, r.origin.x, 1e-9);
    EXPECT_NEAR(o->boundingBox().origin.y, r.origin.y, 1e-9);
    EXPECT_NEAR(o->boundingBox().size.width, r.size.width, 1e-9);
}
