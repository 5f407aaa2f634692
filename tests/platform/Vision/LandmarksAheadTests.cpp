// Landmarks of a detection's faces worked out together and kept while their pixels stay the same.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <tbb/parallel_for.h>

#include "Vision/engine/LandmarksAhead.h"

namespace {

// An answer that reads the pixels of its box: the points carry the box's corner and the sum of
// its stored bytes, so a changed pixel shows in the answer. Box 13 px wide fails.
struct CountedAnswers {
    std::atomic<int> calls{0};
    vn::LandmarksAhead ahead{[this](vn::UprightImage& image, const cv::Rect2d& box, std::vector<cv::Rect>& read) {
        ++calls;
        if (box.width == 13) throw vn::EngineError("no face there");
        const cv::Rect pixels(box);
        read.push_back(pixels);
        vn::FacePoints68 points{};
        points[0] = box.tl();
        points[1].x = cv::sum(image.storedRegion(pixels))[0];
        return points;
    }};
};

class LandmarksAhead : public ::testing::Test {
protected:
    cv::Mat stored = cv::Mat(60, 80, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    const std::vector<cv::Rect2d> faces{{2, 3, 10, 10}, {30, 5, 12, 12}, {50, 30, 20, 20}};
    CountedAnswers answers;

    vn::FacePoints68 ask(const cv::Rect2d& box, CGImagePropertyOrientation orientation = kCGImagePropertyOrientationUp) {
        vn::UprightImage image(stored, orientation);  // a new image each call, as each perform makes
        return answers.ahead.landmarks(image, box);
    }
    void expectFaces(const std::vector<cv::Rect2d>& boxes) {
        answers.ahead.expect(vn::UprightImage(stored, kCGImagePropertyOrientationUp), boxes);
    }
};

TEST_F(LandmarksAhead, TheFirstFaceAskedForWorksOutEveryExpectedFaceOnce) {
    expectFaces(faces);
    const vn::FacePoints68 first = ask(faces[0]);
    EXPECT_EQ(answers.calls, 3);
    // The landmark pass's calls repeat the faces before: each is answered from what was kept.
    for (std::size_t upTo = 1; upTo <= faces.size(); ++upTo)
        for (std::size_t i = 0; i < upTo; ++i) EXPECT_EQ(ask(faces[i])[0], faces[i].tl());
    EXPECT_EQ(ask(faces[0]), first);
    EXPECT_EQ(answers.calls, 3);
}

TEST_F(LandmarksAhead, ChangedPixelsUnderAnAnswerAreReadAgain) {
    expectFaces(faces);
    const double before = ask(faces[1])[1].x;
    stored.at<cv::Vec4b>(59, 0) = {0, 0, 0, 0};  // outside every face: answers stand
    EXPECT_EQ(ask(faces[1])[1].x, before);
    EXPECT_EQ(answers.calls, 3);
    stored.at<cv::Vec4b>(8, 33) = {0, 0, 0, 255};  // inside the second face
    EXPECT_EQ(ask(faces[1])[1].x, before - 10);
    EXPECT_EQ(ask(faces[0])[0], faces[0].tl());
    EXPECT_EQ(answers.calls, 4) << "only the second face read again";
}

TEST_F(LandmarksAhead, OtherBoxesAndOtherPicturesAreAnsweredOnTheirOwn) {
    expectFaces(faces);
    cv::Mat copy = stored.clone();
    const struct {
        const char* what;
        std::function<vn::FacePoints68()> call;
    } cases[] = {
        {"a box not expected", [&] { return ask({2, 3, 10, 11}); }},
        {"the same box turned another way", [&] { return ask(faces[0], kCGImagePropertyOrientationDownMirrored); }},
        {"the same box in another buffer",
         [&] {
             vn::UprightImage image(copy, kCGImagePropertyOrientationUp);
             return answers.ahead.landmarks(image, faces[0]);
         }},
    };
    for (const auto& c : cases) {
        const int before = answers.calls;
        c.call();
        EXPECT_EQ(answers.calls, before + 1) << c.what;
    }
    EXPECT_EQ(answers.calls, int(std::size(cases))) << "no expected face was worked out";
}

TEST_F(LandmarksAhead, AFailedAnswerFailsTheCallThatAsksForIt) {
    expectFaces({faces[0], {30, 5, 13, 13}});
    EXPECT_EQ(ask(faces[0])[0], faces[0].tl());
    EXPECT_THROW(ask({30, 5, 13, 13}), vn::EngineError);
    EXPECT_EQ(answers.calls, 3);
}

TEST_F(LandmarksAhead, ANewDetectionReplacesTheFacesKept) {
    expectFaces(faces);
    ask(faces[0]);
    expectFaces({faces[2]});
    ask(faces[0]);
    EXPECT_EQ(answers.calls, 4);
    expectFaces({});
    ask(faces[2]);
    EXPECT_EQ(answers.calls, 5);
}

// Requests of one call run side by side: however many ask at once, each face is worked out once.
TEST_F(LandmarksAhead, FacesAskedForSideBySideAreWorkedOutOnce) {
    std::vector<cv::Rect2d> many;
    for (int i = 0; i < 16; ++i) many.push_back({double(i * 4), 1, 4, 4});
    expectFaces(many);
    vn::UprightImage image(stored, kCGImagePropertyOrientationUp);
    tbb::parallel_for(0, 64, [&](int i) {
        EXPECT_EQ(answers.ahead.landmarks(image, many[std::size_t(i) % many.size()])[0], many[std::size_t(i) % many.size()].tl());
    });
    EXPECT_EQ(answers.calls, 16);
}

}  // namespace
