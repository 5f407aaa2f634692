// The real engines on real pictures (OpenCV's example data): faces found, boxes that cover the
// face, orientation honoured, tracks that stay on a face through a shot and end at the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "Vision/VNDetectFaceLandmarksRequest.h"
#include "Vision/VNDetectFaceRectanglesRequest.h"
#include "Vision/VNFaceLandmarks.h"
#include "Vision/VNImageRequestHandler.h"
#include "Vision/VNSequenceRequestHandler.h"
#include "Vision/VNTrackObjectRequest.h"
#include "Vision/engine/DlibEngineLoader.h"
#include "Vision/engine/FaceBoxes.h"
#include "Vision/engine/ModelEngines.h"
#include "Vision/engine/ModelPaths.h"
#include "VisionTestImages.h"

namespace {

using namespace vision_test;

std::vector<std::shared_ptr<VNFaceObservation>> facesIn(const CVPixelBufferRef& buffer, CGImagePropertyOrientation o,
                                                        std::size_t revision = 3) {
    auto request = std::make_shared<VNDetectFaceRectanglesRequest>();
    request->setRevision(revision);
    EXPECT_TRUE(VNImageRequestHandler(buffer, o, {}).performRequests(std::vector{request}, nullptr));
    std::vector<std::shared_ptr<VNFaceObservation>> faces;
    for (const auto& r : request->results().value_or(std::vector<std::shared_ptr<VNObservation>>{})) faces.push_back(std::static_pointer_cast<VNFaceObservation>(r));
    return faces;
}

CGPoint centre(const CGRect& r) { return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)); }
double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<cv::Mat> megamindFrames() {
    std::vector<cv::Mat> frames;
    cv::VideoCapture video(exampleDataPath("Megamind.avi"));
    for (cv::Mat frame; video.read(frame);) frames.push_back(frame.clone());
    return frames;
}

// Frames that start a new shot: the mean absolute change of a small grey copy jumps.
std::vector<bool> sceneCuts(const std::vector<cv::Mat>& frames) {
    std::vector<bool> cut(frames.size(), false);
    cv::Mat previous;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        cv::Mat small;
        cv::cvtColor(frames[i], small, cv::COLOR_BGR2GRAY);
        cv::resize(small, small, {64, 48}, 0, 0, cv::INTER_AREA);
        small.convertTo(small, CV_32F);
        cut[i] = !previous.empty() && cv::norm(small, previous, cv::NORM_L1) / double(small.total()) > 20;
        previous = small;
    }
    return cut;
}

TEST(VisionModels, FindsMessisFaceAndItsDiscCoversTheWholeFace) {
    const cv::Mat picture = loadPicture("messi5.jpg");
    ASSERT_FALSE(picture.empty());
    const auto buffer = pixelBufferShowing(picture, kCGImagePropertyOrientationDownMirrored);
    const auto faces = facesIn(buffer, kCGImagePropertyOrientationDownMirrored);
    ASSERT_GE(faces.size(), 1u);
    const CGRect box = faces[0]->boundingBox();
    // The face is near (240, 115) of 548 x 342, y down.
    EXPECT_LT(distance(centre(box), CGPointMake(240.0 / 548, 1 - 115.0 / 342)), 0.05);

    auto landmarks = std::make_shared<VNDetectFaceLandmarksRequest>();
    landmarks->setInputFaceObservations(std::vector{faces[0]});
    ASSERT_TRUE(VNImageRequestHandler(buffer, kCGImagePropertyOrientationDownMirrored, {})
                    .performRequests(std::vector{landmarks}, nullptr));
    const auto face = std::static_pointer_cast<VNFaceObservation>(landmarks->results()->at(0));
    // In pixels: every contour and brow point, and the hairline a third of the face above the
    // brows, lie inside the disc inscribed in the box.
    const CGSize size = CGSizeMake(picture.cols, picture.rows);
    const auto points = face->landmarks()->allPoints()->pointsInImageOfSize(size);
    const CGPoint c = CGPointMake(CGRectGetMidX(box) * size.width, CGRectGetMidY(box) * size.height);
    const double radius = std::min(box.size.width * size.width, box.size.height * size.height) / 2;
    for (std::size_t i = 14; i < 26; ++i) EXPECT_LT(distance(points[i], c), radius) << "brow " << i;
    for (std::size_t i = 59; i < 76; ++i) EXPECT_LT(distance(points[i], c), radius) << "contour " << i;
    const CGPoint brow = CGPointMake((points[16].x + points[22].x) / 2, (points[16].y + points[22].y) / 2);
    const CGPoint hairline = CGPointMake(brow.x, brow.y + (brow.y - points[67].y) / 2);
    EXPECT_LT(distance(hairline, c), radius);
}

// The shape predictor answers best on the box it was trained on, the HOG detector's: the points
// read from the network's box land where the predictor puts them on the detector's own box
// (mean distance in outer-eye-corner distances, under 0.03; the faces here: 0.005 to 0.019).
TEST(VisionModels, LandmarksFromTheNetworksBoxMatchThoseOnTheBoxThePredictorWasTrainedOn) {
    const vn::Engines engines = vn::realEngines();
    const auto hog = vn::dlibEngines().hogFaceDetector();
    const auto predictor = vn::dlibEngines().shapePredictor(vn::landmarkModelPath());
    int compared = 0;
    // The pictures enlarged so that every face is well over the detector's 80 px.
    for (const auto& [path, scale] : {std::pair{exampleDataPath("messi5.jpg"), 3.0},
                                      std::pair{std::string(VEXILO_TEST_DATA "/group-photo/three-friends.jpg"), 1.5}}) {
        cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
        ASSERT_FALSE(picture.empty()) << path;
        cv::resize(picture, picture, cv::Size(), scale, scale, cv::INTER_CUBIC);
        vn::UprightImage image(picture);
        const auto network = engines.faces->detectFaces(image, 3, vn::kSmallestFaceToFind);
        for (const vn::DetectedFace& own : hog->detect(image.gray())) {
            const vn::FacePoints68 reference = predictor->landmarksInLandmarkBox(image, vn::landmarkBoxFromPlatformBox(own.box));
            const auto away = [&](const vn::DetectedFace& f) { return cv::norm((f.box.tl() + f.box.br() - own.box.tl() - own.box.br()) / 2); };
            const auto nearest = std::min_element(network.begin(), network.end(),
                                                  [&](const auto& a, const auto& b) { return away(a) < away(b); });
            ASSERT_NE(nearest, network.end());
            const vn::FacePoints68 points = predictor->landmarks(image, nearest->box);
            double sum = 0;
            for (std::size_t i = 0; i < points.size(); ++i) sum += cv::norm(points[i] - reference[i]);
            const double error = sum / double(points.size()) / cv::norm(reference[36] - reference[45]);
            // A fixed margin around the first answer's points put Messi's at 0.043.
            EXPECT_LT(error, 0.03) << path;
            ++compared;
        }
    }
    EXPECT_GE(compared, 4);
}

// The landmark pass asks for each face in a call of its own that repeats the faces before it;
// the faces a detection found are worked out together and kept: the points are those of each
// face asked for alone.
TEST(VisionModels, TheLandmarkPassGetsThePointsOfEachFaceAskedForAlone) {
    const cv::Mat picture = cv::imread(VEXILO_TEST_DATA "/group-photo/three-friends.jpg", cv::IMREAD_COLOR);
    ASSERT_FALSE(picture.empty());
    const auto buffer = pixelBufferShowing(picture, kCGImagePropertyOrientationDownMirrored);
    const auto pointsOf = [&](const std::vector<std::shared_ptr<VNFaceObservation>>& faces) {
        std::vector<std::vector<CGPoint>> points;
        auto requests = std::vector<std::shared_ptr<VNRequest>>{};
        for (const auto& face : faces) {
            auto request = std::make_shared<VNDetectFaceLandmarksRequest>();
            request->setInputFaceObservations(std::vector{VNFaceObservation::observationWithBoundingBox(face->boundingBox())});
            requests.push_back(request);
        }
        EXPECT_TRUE(VNImageRequestHandler(buffer, kCGImagePropertyOrientationDownMirrored, {}).performRequests(requests, nullptr));
        for (const auto& r : requests) {
            const auto face = std::static_pointer_cast<VNFaceObservation>(r->results()->front());
            points.push_back(face->landmarks()->allPoints()->normalizedPoints());
        }
        return points;
    };
    const auto faces = facesIn(buffer, kCGImagePropertyOrientationDownMirrored);
    ASSERT_GE(faces.size(), 3u);
    std::vector<std::vector<CGPoint>> pass;
    for (std::size_t upTo = 1; upTo <= faces.size(); ++upTo)
        pass = pointsOf(std::vector(faces.begin(), faces.begin() + std::ptrdiff_t(upTo)));

    facesIn(blankPixelBuffer(), kCGImagePropertyOrientationUp);  // a detection elsewhere: nothing kept
    for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(pointsOf({faces[i]}).front(), pass[i]) << "face " << i;
}

TEST(VisionModels, FindsAFaceOfThreePercentOfA1080pFrameWidthAnywhere) {
    const cv::Mat picture = loadPicture("messi5.jpg");
    ASSERT_FALSE(picture.empty());
    // The face (about 3% of 1920 wide) at the frame's corners, centre and where tiles overlap.
    for (const cv::Point faceAt : {cv::Point(260, 130), cv::Point(960, 540), cv::Point(1660, 950), cv::Point(700, 300),
                                   cv::Point(1220, 780)}) {
        SCOPED_TRACE(testing::Message() << faceAt);
        cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar::all(0));
        const cv::Rect placed = cv::Rect(faceAt - cv::Point(240, 115), picture.size()) & cv::Rect(0, 0, 1920, 1080);
        picture(placed - (faceAt - cv::Point(240, 115))).copyTo(frame(placed));
        const auto faces = facesIn(pixelBufferShowing(frame), kCGImagePropertyOrientationUp);
        const CGPoint expected = CGPointMake(faceAt.x / 1920.0, 1 - faceAt.y / 1080.0);
        bool found = false;
        for (const auto& face : faces) found |= distance(centre(face->boundingBox()), expected) < 0.02;
        EXPECT_TRUE(found);
    }
}

TEST(VisionModels, FindsATwentyTwoPixelFaceInFramesOfAnySize) {
    const cv::Mat picture = loadPicture("messi5.jpg");
    ASSERT_FALSE(picture.empty());
    // The face, about 37 px wide at (240, 113), shrunk to 22 px.
    const double scale = 22.0 / 37;
    cv::Mat small;
    cv::resize(picture, small, cv::Size(), scale, scale, cv::INTER_AREA);
    const cv::Point faceInSmall(int(240 * scale), int(113 * scale));
    for (const cv::Size frameSize : {cv::Size(1000, 700), cv::Size(1920, 1080)}) {
        for (const cv::Point faceAt : {cv::Point(500, 350), cv::Point(150, 120), cv::Point(frameSize.width - 200, frameSize.height - 150)}) {
            SCOPED_TRACE(testing::Message() << frameSize << " " << faceAt);
            cv::Mat frame(frameSize, CV_8UC3, cv::Scalar::all(0));
            small.copyTo(frame(cv::Rect(faceAt - faceInSmall, small.size())));
            const CGPoint expected = CGPointMake(double(faceAt.x) / frameSize.width, 1 - double(faceAt.y) / frameSize.height);
            bool found = false;
            for (const auto& face : facesIn(pixelBufferShowing(frame), kCGImagePropertyOrientationUp))
                found |= distance(centre(face->boundingBox()), expected) * frameSize.width < 12;
            EXPECT_TRUE(found);
        }
    }
}

TEST(VisionModels, EveryOrientationReportsTheSameUprightBox) {
    const cv::Mat picture = loadPicture("messi5.jpg");
    ASSERT_FALSE(picture.empty());
    const auto reference = facesIn(pixelBufferShowing(picture), kCGImagePropertyOrientationUp);
    ASSERT_FALSE(reference.empty());
    for (auto o : {kCGImagePropertyOrientationUpMirrored, kCGImagePropertyOrientationDown,
                   kCGImagePropertyOrientationRight, kCGImagePropertyOrientationLeftMirrored}) {
        SCOPED_TRACE(o);
        const auto faces = facesIn(pixelBufferShowing(picture, o), o);
        ASSERT_FALSE(faces.empty());
        EXPECT_LT(distance(centre(faces[0]->boundingBox()), centre(reference[0]->boundingBox())), 0.02);
    }
}

TEST(VisionModels, FindsAFaceInEveryShownFrameOfTheClip) {
    const auto frames = megamindFrames();
    ASSERT_GT(frames.size(), 200u);
    const auto cuts = sceneCuts(frames);
    int checked = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (cv::mean(frames[i])[0] + cv::mean(frames[i])[1] + cv::mean(frames[i])[2] < 15 || cuts[i]) continue;
        ++checked;
        EXPECT_FALSE(facesIn(pixelBufferShowing(frames[i], kCGImagePropertyOrientationDownMirrored),
                             kCGImagePropertyOrientationDownMirrored)
                         .empty())
            << "frame " << i;
    }
    EXPECT_GT(checked, 250);
}

// Every face found at the start of a shot is tracked to the cut (the woman in front of the first
// shot turns and talks; her track used to end within half a second) and ends at the cut.
TEST(VisionModels, TracksStayOnTheirFacesThroughEachShotAndEndAtTheCut) {
    const auto frames = megamindFrames();
    const auto cuts = sceneCuts(frames);
    std::vector<std::size_t> starts{1};  // frame 0 is black
    for (std::size_t i = 2; i < cuts.size(); ++i)
        if (cuts[i]) starts.push_back(i);
    ASSERT_GE(starts.size(), 3u);
    for (std::size_t s = 0; s + 1 < starts.size() && s < 2; ++s) {
        const std::size_t start = starts[s], end = starts[s + 1];
        const auto first = facesIn(pixelBufferShowing(frames[start]), kCGImagePropertyOrientationUp);
        ASSERT_FALSE(first.empty());
        for (const auto& face : first) {
            SCOPED_TRACE(testing::Message() << "shot at " << start << ", face at " << centre(face->boundingBox()).x);
            auto track = std::make_shared<VNTrackObjectRequest>(face);
            VNSequenceRequestHandler handler;
            for (std::size_t i = start + 1; i < end; ++i) {
                SCOPED_TRACE(i);
                const auto buffer = pixelBufferShowing(frames[i]);
                ASSERT_TRUE(handler.performRequests(std::vector{track}, buffer, kCGImagePropertyOrientationUp, nullptr));
                const auto tracked = std::static_pointer_cast<VNDetectedObjectObservation>(track->results()->at(0));
                ASSERT_GT(tracked->confidence(), 0.3f);
                // On a face the detector sees in this frame, when it sees all of them: centres
                // within a quarter of the box.
                const auto found = facesIn(buffer, kCGImagePropertyOrientationUp);
                bool onFace = false;
                for (const auto& f : found)
                    onFace |= distance(centre(f->boundingBox()), centre(tracked->boundingBox())) <
                              0.25 * f->boundingBox().size.width;
                EXPECT_TRUE(onFace || found.size() < first.size());
                track->setInputObservation(tracked);
            }
            ASSERT_TRUE(handler.performRequests(std::vector{track}, pixelBufferShowing(frames[end]),
                                                kCGImagePropertyOrientationUp, nullptr));
            EXPECT_LE((*track->results())[0]->confidence(), 0.3f);
        }
    }
}

// A missing model, a missing runtime or a file that is no runtime: the HOG detector steps in and
// one log line names what is wrong.
TEST(VisionModels, WithoutTheFaceModelOrItsRuntimeTheHogDetectorStepsInAndTheLogSaysSoOnce) {
    const auto frames = megamindFrames();
    ASSERT_GT(frames.size(), 120u);
    const std::string notARuntime = exampleDataPath("messi5.jpg");
    const struct {
        std::string model, runtime, named;
    } cases[] = {{"/nonexistent/face_model.onnx", vn::faceRuntimePath(), "/nonexistent/face_model.onnx"},
                 {vn::faceModelPath(), "/nonexistent/libonnxruntime.so.1", "/nonexistent/libonnxruntime.so.1"},
                 {vn::faceModelPath(), notARuntime, notARuntime}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        vn::ModelFaceRectangleEngine engine(c.model, c.runtime);
        vn::UprightImage image(frames[120]);
        testing::internal::CaptureStderr();
        const auto faces = engine.detectFaces(image, 3, vn::kSmallestFaceToFind);
        engine.detectFaces(image, 3, vn::kSmallestFaceToFind);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(faces.empty());
        EXPECT_NE(log.find(c.named), std::string::npos) << log;
        EXPECT_NE(log.find("HOG"), std::string::npos);
        EXPECT_EQ(log.find('\n'), log.rfind('\n'));  // one line
    }
}

TEST(VisionModels, OlderRevisionsUseTheHogDetector) {
    const auto frames = megamindFrames();
    ASSERT_GT(frames.size(), 120u);
    const auto faces = facesIn(pixelBufferShowing(frames[120]), kCGImagePropertyOrientationUp, 2);
    const auto network = facesIn(pixelBufferShowing(frames[120]), kCGImagePropertyOrientationUp, 3);
    ASSERT_FALSE(faces.empty());
    ASSERT_FALSE(network.empty());
    EXPECT_LT(distance(centre(faces[0]->boundingBox()), centre(network[0]->boundingBox())), 0.1);
}

}  // namespace
