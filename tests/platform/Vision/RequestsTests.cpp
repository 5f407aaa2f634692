// Requests and handlers over scripted engines: what they hand back, in which order, and how
// they fail.
#include <gtest/gtest.h>

#include "Foundation/NSProcessInfo.h"
#include "Vision/VNDetectFaceLandmarksRequest.h"
#include "Vision/VNDetectFaceRectanglesRequest.h"
#include "Vision/VNFaceLandmarks.h"
#include "Vision/VNImageRequestHandler.h"
#include "Vision/VNSequenceRequestHandler.h"
#include "Vision/VNTrackObjectRequest.h"
#include "Vision/engine/ScriptedEngines.h"
#include "VisionTestImages.h"

namespace {

using vision_test::blankPixelBuffer;

// Compares each field within 1e-9 rather than exactly; the tests use EXPECT_EQ on boxes where they
// need them to the bit.
void expectRectNear(const CGRect& a, const CGRect& b) {
    EXPECT_NEAR(a.origin.x, b.origin.x, 1e-9);
    EXPECT_NEAR(a.origin.y, b.origin.y, 1e-9);
    EXPECT_NEAR(a.size.width, b.size.width, 1e-9);
    EXPECT_NEAR(a.size.height, b.size.height, 1e-9);
}

// One scripted engine of each kind, put in use by vn::ScopedEngines while this object lives.
// Members start in declaration order, so scope is built after the three engines it is handed. The
// shared pointers stay here so tests can script answers and read call counts.
struct Scripted {
    std::shared_ptr<vn::ScriptedFaces> faces = std::make_shared<vn::ScriptedFaces>();
    std::shared_ptr<vn::ScriptedLandmarks> landmarks = std::make_shared<vn::ScriptedLandmarks>();
    std::shared_ptr<vn::ScriptedTrackers> trackers = std::make_shared<vn::ScriptedTrackers>();
    vn::ScopedEngines scope{{faces, landmarks, trackers}};
};

// Counts the runs of a completion handler and keeps a copy of the error from its latest call, so
// it can be checked after perform returns. A call without an error resets it to nullopt.
struct Completion {
    int calls = 0;
    std::optional<NSError> error;
    VNRequestCompletionHandler handler() {
        // Captures this, so the Completion must outlive every request holding the handler.
        return [this](const std::shared_ptr<VNRequest>&, const NSError* e) {
            ++calls;
            error = e ? std::optional<NSError>(*e) : std::nullopt;
        };
    }
};

class VisionRequests : public ::testing::Test {
protected:
    // One test sets the process-wide system version; resetting it after every test keeps that
    // value from changing later tests' default revision.
    void TearDown() override { NSProcessInfo::processInfo().resetOperatingSystemVersion(); }
    Scripted engines;
    CVPixelBufferRef frame = blankPixelBuffer();
};

TEST_F(VisionRequests, FaceRectanglesHandBackScriptedFacesAndCompleteBeforePerformReturns) {
    const CGRect a = CGRectMake(0.1, 0.2, 0.25, 0.3), b = CGRectMake(0.5, 0.5, 0.25, 0.25);
    // Both boxes are answered with confidence 0.75.
    engines.faces->answer({a, b}, 0.75f);
    Completion done;
    auto request = std::make_shared<VNDetectFaceRectanglesRequest>(done.handler());
    NSError error;
    EXPECT_TRUE(VNImageRequestHandler(frame, kCGImagePropertyOrientationDownMirrored, {}).performRequests(
        std::vector{request}, &error));
    // The handler has run exactly once by the time performRequests returns.
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.error);
    ASSERT_EQ(request->results()->size(), 2u);
    auto face = std::dynamic_pointer_cast<VNFaceObservation>((*request->results())[0]);
    ASSERT_TRUE(face);
    expectRectNear(face->boundingBox(), a);
    EXPECT_FLOAT_EQ(face->confidence(), 0.75f);
    EXPECT_FALSE(face->landmarks());
    // Each found face is a new observation with its own uuid.
    EXPECT_NE(face->uuid(), (*request->results())[1]->uuid());
    // The request's revision, 3 here, is what the face engine was asked with.
    EXPECT_EQ(engines.faces->lastRevision(), 3u);

    engines.faces->answer({});  // nothing found: an empty list, not absent results
    // Performing the same request again replaces its earlier two results.
    ASSERT_TRUE(VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{request}, nullptr));
    ASSERT_TRUE(request->results());
    EXPECT_TRUE(request->results()->empty());
}

TEST_F(VisionRequests, DefaultFaceRectanglesRevisionFollowsTheSystemRelease) {
    // At 11.6 the default revision is 2; at 12.0 it is 3.
    NSProcessInfo::processInfo().setOperatingSystemVersion({11, 6, 0});
    EXPECT_EQ(VNDetectFaceRectanglesRequest().revision(), 2u);
    NSProcessInfo::processInfo().setOperatingSystemVersion({12, 0, 0});
    EXPECT_EQ(VNDetectFaceRectanglesRequest().revision(), 3u);
}

TEST_F(VisionRequests, AFailingRequestGetsItsErrorNoResultsAndFailsThePerform) {
    // The requests of one perform run side by side: the failing one fails through an engine
    // that the next request does not use, so the outcome does not hang on their order.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<VNRequest>(Scripted&, const VNRequestCompletionHandler&)> failing;
        std::int64_t code;
    };
    const Case cases[] = {
        {"engine failure",
         [](Scripted& s, const VNRequestCompletionHandler& handler) -> std::shared_ptr<VNRequest> {
             s.landmarks->setFailure("scripted");
             auto request = std::make_shared<VNDetectFaceLandmarksRequest>(handler);
             request->setInputFaceObservations(
                 std::vector{VNFaceObservation::observationWithBoundingBox(CGRectMake(0.2, 0.2, 0.4, 0.4))});
             return request;
         },
         VNErrorOperationFailed},
        {"unsupported revision",
         [](Scripted&, const VNRequestCompletionHandler& handler) -> std::shared_ptr<VNRequest> {
             auto request = std::make_shared<VNDetectFaceRectanglesRequest>(handler);
             request->setRevision(7);
             return request;
         },
         VNErrorUnsupportedRevision},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Scripted per case puts fresh engines in use, so the face engine's call count
        // starts at zero each time.
        Scripted fresh;
        Completion done, after;
        const std::shared_ptr<VNRequest> failing = c.failing(fresh, done.handler());
        // Results set beforehand show that a failure clears them: afterwards results() is absent,
        // not the stale list.
        failing->setResults(std::vector<std::shared_ptr<VNObservation>>{VNFaceObservation::observationWithBoundingBox(CGRectMake(0, 0, 1, 1))});
        auto next = std::make_shared<VNDetectFaceRectanglesRequest>(after.handler());
        NSError error;
        EXPECT_FALSE(VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {})
                         .performRequests(std::vector<std::shared_ptr<VNRequest>>{failing, next}, &error));
        EXPECT_EQ(error.domain, VNErrorDomain);
        EXPECT_EQ(error.code, c.code);
        ASSERT_EQ(done.calls, 1);
        ASSERT_TRUE(done.error);
        EXPECT_EQ(done.error->code, c.code);
        EXPECT_FALSE(failing->results());
        EXPECT_EQ(after.calls, 1);  // the next request still runs
        EXPECT_FALSE(after.error);
        // The face engine ran once, for next only. In the revision case the failing rectangle
        // request never reached the engine.
        EXPECT_EQ(fresh.faces->calls(), 1);
    }
}

TEST_F(VisionRequests, AnUnreadableFrameFailsBeforeAnyRequestRuns) {
    Completion done;
    auto request = std::make_shared<VNDetectFaceRectanglesRequest>(done.handler());
    NSError error;
    // A null buffer gives VNErrorInvalidImage, and orientation 0 gives VNErrorInvalidArgument.
    // Neither runs a handler or an engine.
    EXPECT_FALSE(VNImageRequestHandler(nullptr, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{request}, &error));
    EXPECT_EQ(error.code, VNErrorInvalidImage);
    EXPECT_FALSE(VNImageRequestHandler(frame, CGImagePropertyOrientation(0), {}).performRequests(std::vector{request}, &error));
    EXPECT_EQ(error.code, VNErrorInvalidArgument);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(engines.faces->calls(), 0);
}

TEST_F(VisionRequests, LandmarksKeepTheInputFaceAndAddTheConstellation) {
    const auto face = VNFaceObservation::observationWithBoundingBox(CGRectMake(0.3, 0.2, 0.4, 0.5));
    auto request = std::make_shared<VNDetectFaceLandmarksRequest>();
    request->setInputFaceObservations(std::vector{face});
    ASSERT_TRUE(VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{request}, nullptr));
    ASSERT_EQ(request->results()->size(), 1u);
    auto result = std::dynamic_pointer_cast<VNFaceObservation>((*request->results())[0]);
    ASSERT_TRUE(result && result->landmarks());
    // The result keeps the input face's uuid and box and only adds landmarks.
    EXPECT_EQ(result->uuid(), face->uuid());
    EXPECT_EQ(result->boundingBox(), face->boundingBox());
    const auto& points = result->landmarks()->allPoints()->normalizedPoints();
    ASSERT_EQ(points.size(), 76u);
    // Box-relative, y up: the chin (67) lies low in the box, the brows (14-25) high.
    EXPECT_LT(points[67].y, 0.3);
    EXPECT_GT(points[16].y, 0.6);
    EXPECT_LT(points[6].x, points[13].x);  // left pupil has the smaller x
    // With input faces given, no detection runs.
    EXPECT_EQ(engines.faces->calls(), 0);
}

TEST_F(VisionRequests, LandmarksWithoutInputFacesFindTheFacesThemselves) {
    // With no input faces the request detects them: two boxes give two results, in the detector's
    // order, and one landmark call each.
    engines.faces->answer({CGRectMake(0.1, 0.1, 0.3, 0.3), CGRectMake(0.6, 0.6, 0.3, 0.3)});
    auto request = std::make_shared<VNDetectFaceLandmarksRequest>();
    ASSERT_TRUE(VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{request}, nullptr));
    ASSERT_EQ(request->results()->size(), 2u);
    EXPECT_NEAR(std::static_pointer_cast<VNFaceObservation>((*request->results())[1])->boundingBox().origin.x, 0.6, 1e-9);
    EXPECT_EQ(engines.landmarks->calls(), 2);

    engines.landmarks->setFailure("scripted");
    NSError error;
    // A landmark failure fails the perform and leaves results absent, dropping the two from the
    // previous perform.
    EXPECT_FALSE(VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{request}, &error));
    EXPECT_FALSE(request->results());
}

// The landmark pass asks for each face found, with the box the detection or the tracker handed
// back: the landmark engine is told those very boxes, to the bit, so it can work them out together.
TEST_F(VisionRequests, FacesFoundOrTrackedAreTheBoxesTheLandmarkEngineExpects) {
    engines.faces->answer({CGRectMake(0.1, 0.13, 0.3, 0.29), CGRectMake(0.61, 0.6, 0.17, 0.3)});
    // Asks for each face in a perform of its own, with a new observation built from the same box.
    // It returns every box the landmark engine has been asked for so far, accumulated over both
    // rounds.
    const auto landmarksOf = [&](const std::vector<std::shared_ptr<VNObservation>>& found) {
        for (const auto& face : found) {
            auto request = std::make_shared<VNDetectFaceLandmarksRequest>();
            request->setInputFaceObservations(std::vector{VNFaceObservation::observationWithBoundingBox(
                std::static_pointer_cast<VNDetectedObjectObservation>(face)->boundingBox())});
            VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{request}, nullptr);
        }
        return engines.landmarks->askedBoxes();
    };
    auto detection = std::make_shared<VNDetectFaceRectanglesRequest>();
    ASSERT_TRUE(VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{detection}, nullptr));
    // Detection alone hands the landmark engine the two found boxes as expected ones.
    const auto expectedAfterDetection = engines.landmarks->expectedBoxes();
    ASSERT_EQ(expectedAfterDetection.size(), 2u);
    EXPECT_EQ(landmarksOf(*detection->results()), expectedAfterDetection);

    // Every tracker started from here answers with confidence 0.9.
    engines.trackers->setDefaultScript({0.9f});
    std::vector<std::shared_ptr<VNRequest>> tracks;
    for (const auto& face : *detection->results())
        tracks.push_back(std::make_shared<VNTrackObjectRequest>(std::static_pointer_cast<VNDetectedObjectObservation>(face)));
    VNSequenceRequestHandler handler;
    ASSERT_TRUE(handler.performRequests(tracks, frame, kCGImagePropertyOrientationUp, nullptr));
    std::vector<std::shared_ptr<VNObservation>> tracked;
    for (const auto& track : tracks) tracked.push_back(track->results()->front());
    const auto expectedAfterTracking = engines.landmarks->expectedBoxes();
    ASSERT_EQ(expectedAfterTracking.size(), 2u);
    const auto asked = landmarksOf(tracked);
    // The first two asked boxes come from the detection round, so the tracked round's boxes start
    // at index 2.
    EXPECT_EQ(std::vector(asked.begin() + 2, asked.end()), expectedAfterTracking);
}

TEST_F(VisionRequests, TrackingNeedsASequenceHandler) {
    auto request = std::make_shared<VNTrackObjectRequest>(VNDetectedObjectObservation::observationWithBoundingBox(CGRectMake(0.2, 0.2, 0.2, 0.2)));
    NSError error;
    // A track request on an image handler fails with VNErrorInvalidOperation.
    EXPECT_FALSE(VNImageRequestHandler(frame, kCGImagePropertyOrientationUp, {}).performRequests(std::vector{request}, &error));
    EXPECT_EQ(error.code, VNErrorInvalidOperation);
}

TEST_F(VisionRequests, ASequenceHandlerKeepsEachTrackUntilItsLastFrame) {
    // Each new tracker walks this script. Trace: the first perform starts one, giving 0.9. Feeding
    // back its result continues it, giving 0.8 with still one start. Performing again with an
    // input that is not the last result starts a second tracker at 0.9. Continuing with lastFrame
    // set gives 0.8, and the perform after that starts a third.
    engines.trackers->setDefaultScript({0.9f, 0.8f, 0.7f, 0.6f});
    const auto detected = VNFaceObservation::observationWithBoundingBox(CGRectMake(0.2, 0.2, 0.2, 0.2));
    auto request = std::make_shared<VNTrackObjectRequest>(detected);
    VNSequenceRequestHandler handler;
    const auto perform = [&] { return handler.performRequests(std::vector{request}, frame, kCGImagePropertyOrientationUp, nullptr); };

    ASSERT_TRUE(perform());
    auto first = std::dynamic_pointer_cast<VNDetectedObjectObservation>(request->results()->at(0));
    ASSERT_TRUE(first);
    // The first result keeps the detected observation's uuid and box.
    EXPECT_EQ(first->uuid(), detected->uuid());
    expectRectNear(first->boundingBox(), detected->boundingBox());
    EXPECT_FLOAT_EQ(first->confidence(), 0.9f);

    request->setInputObservation(first);  // continue
    ASSERT_TRUE(perform());
    EXPECT_FLOAT_EQ(request->results()->at(0)->confidence(), 0.8f);
    EXPECT_EQ(engines.trackers->started(), 1);

    ASSERT_TRUE(perform());  // input not the last result: starts anew
    EXPECT_EQ(engines.trackers->started(), 2);
    EXPECT_FLOAT_EQ(request->results()->at(0)->confidence(), 0.9f);

    request->setInputObservation(std::static_pointer_cast<VNDetectedObjectObservation>((*request->results())[0]));
    request->setLastFrame(true);
    ASSERT_TRUE(perform());  // tracks once more, then lets go of the tracker
    EXPECT_FLOAT_EQ(request->results()->at(0)->confidence(), 0.8f);
    request->setInputObservation(std::static_pointer_cast<VNDetectedObjectObservation>((*request->results())[0]));
    ASSERT_TRUE(perform());
    EXPECT_EQ(engines.trackers->started(), 3);
}

TEST_F(VisionRequests, SeveralTracksUpdateInOnePerformAndCompleteInOrder) {
    // Scripts are chosen by the box's x. The box at 0.35 has none and comes back with confidence
    // 1.0. The nullopt entry at 0.6 makes that track fail.
    engines.trackers->setScriptForBoxAt(0.1, {0.3f});
    engines.trackers->setScriptForBoxAt(0.6, {std::nullopt});
    std::vector<std::shared_ptr<VNTrackObjectRequest>> requests;
    std::vector<int> order;
    for (double x : {0.1, 0.35, 0.6}) {
        const int index = int(requests.size());
        requests.push_back(std::make_shared<VNTrackObjectRequest>(
            VNDetectedObjectObservation::observationWithBoundingBox(CGRectMake(x, 0.3, 0.2, 0.2)),
            [&order, index](const std::shared_ptr<VNRequest>&, const NSError*) { order.push_back(index); }));
    }
    VNSequenceRequestHandler handler;
    NSError error;
    EXPECT_FALSE(handler.performRequests(requests, frame, kCGImagePropertyOrientationUp, &error));  // the third fails
    // Completions run in request order, including the failing third.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(requests[0]->results()->at(0)->confidence(), 0.3f);
    EXPECT_FLOAT_EQ(requests[1]->results()->at(0)->confidence(), 1.0f);
    EXPECT_FALSE(requests[2]->results());
    // All three trackers were updated in the one perform despite the failure.
    EXPECT_EQ(engines.trackers->updates(), 3);
}

}  // namespace
