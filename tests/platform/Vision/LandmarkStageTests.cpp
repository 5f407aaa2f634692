// The landmark stage's dlib parts, rearranged for speed, answer exactly as dlib's own: the landmark
// model evaluated in prefetching order (on real faces, on boxes off the face and past the
// picture's edge), read by its own reader, and the HOG detector read from bytes serialised at build
// time, and its scan near a face with its filters side by side.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Vision/engine/FrontalFaceDetector.h"
#include "Vision/engine/ModelPaths.h"
#include "Vision/engine/NearFaceHogScan.h"
#include "Vision/engine/PrefetchingShapePredictor.h"
#include "VisionTestImages.h"

namespace {

// Reads the landmark model file whole, as raw bytes, so tests can compare it with a written copy
// or cut it at chosen places.
std::string modelFileBytes() {
    std::ifstream file(vn::landmarkModelPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Reads through vn::DlibSerialReader over an in-memory stream, so any byte string can be fed in; a
// dlib::serialization_error from the read reaches the caller, and the refusal test relies on that.
void readPredictor(const std::string& bytes, vn::PrefetchingShapePredictor& predictor) {
    std::istringstream stream(bytes);
    vn::DlibSerialReader in(stream);
    read(in, predictor);
}

TEST(PrefetchingShapePredictor, ReadsTheModelFileToTheByte) {
    const std::string file = modelFileBytes();
    // The size floor keeps an empty or short read from passing the round trip below.
    ASSERT_GT(file.size(), 1000000u);
    vn::PrefetchingShapePredictor predictor;
    readPredictor(file, predictor);
    std::ostringstream written;
    // Writing the predictor back and comparing the whole strings checks every stored value at
    // once. EXPECT_TRUE on the comparison keeps a failure from printing two multi-megabyte
    // strings.
    serialize(predictor, written);
    EXPECT_TRUE(written.str() == file) << "every value read back as dlib wrote it";
}

TEST(PrefetchingShapePredictor, GivesDlibsOwnPointsToThePixel) {
    dlib::shape_predictor reference;
    vn::PrefetchingShapePredictor predictor;
    // The reference is dlib's own predictor read from the same file, so any difference in points
    // comes from the rearranged evaluation, not from the model.
    dlib::deserialize(vn::landmarkModelPath()) >> reference;
    readPredictor(modelFileBytes(), predictor);
    ASSERT_EQ(predictor.num_parts(), 68u);

    int faces = 0;
    for (const std::string& path : {vision_test::exampleDataPath("messi5.jpg"),
                                    std::string(VEXILO_TEST_DATA "/group-photo/three-friends.jpg")}) {
        const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
        ASSERT_FALSE(picture.empty()) << path;
        const dlib::cv_image<dlib::bgr_pixel> image(picture);
        auto detector = dlib::get_frontal_face_detector();
        for (const dlib::rectangle& face : detector(image, 1)) {
            const long side = face.width();
            // Four boxes per face, where side is the face's width. The first is the face itself.
            // The second is shifted right a third and up a quarter, partly off the face. The third
            // is grown by half a side on each edge. The fourth has its left edge moved to -side/2,
            // past the picture's edge: with left 100 and side 90 it moves by -145, so the new left
            // is -45.
            for (const dlib::rectangle& box : {face, dlib::translate_rect(face, side / 3, -side / 4), dlib::grow_rect(face, side / 2),
                                               dlib::translate_rect(face, -face.left() - side / 2, 0)}) {
                const dlib::full_object_detection expected = reference(image, box), got = predictor(image, box);
                ASSERT_EQ(got.num_parts(), expected.num_parts());
                // dlib::point holds integers, so EXPECT_EQ demands the same pixel, not a close
                // one.
                for (unsigned long i = 0; i < got.num_parts(); ++i) EXPECT_EQ(got.part(i), expected.part(i)) << path << " point " << i;
                // The result keeps the box it was asked for, even a box that lies past the
                // picture's edge.
                EXPECT_EQ(got.get_rect(), box);
            }
            ++faces;
        }
    }
    // Keeps the loops from passing with no face found.
    EXPECT_GE(faces, 3);
}

TEST(PrefetchingShapePredictor, RefusesWhatIsNoWholeModel) {
    std::stringstream detector;
    dlib::serialize(dlib::get_frontal_face_detector(), detector);
    const std::string model = modelFileBytes();
    // Version 1, then an initial shape of 2^63 - 1 rows and one column, and a few bytes.
    const std::string hugeLength = std::string("\x01\x01\x08") + std::string(7, '\xff') + "\x7f\x01\x01" + std::string(16, '\x01');
    // Each case must throw dlib::serialization_error. This covers an empty input, any cut of the
    // real file, a trailing extra byte, a length larger than the bytes that follow, and a
    // serialised frontal face detector, so a read must consume exactly one whole model.
    const std::pair<const char*, std::string> cases[] = {
        {"another model's file", detector.str()},
        {"empty", ""},
        {"cut after one byte", model.substr(0, 1)},
        {"cut in the middle", model.substr(0, model.size() / 2)},
        {"one byte short", model.substr(0, model.size() - 1)},
        {"a byte too many", model + '\0'},
        {"a length past the end", hugeLength},
    };
    for (const auto& [what, bytes] : cases) {
        // A fresh predictor per case, so a half-finished read cannot carry over into the next
        // case.
        vn::PrefetchingShapePredictor predictor;
        EXPECT_THROW(readPredictor(bytes, predictor), dlib::serialization_error) << what;
    }
}

TEST(FrontalFaceDetector, IsDlibsOwnDetector) {
    std::ostringstream ours, dlibs;
    dlib::serialize(vn::frontalFaceDetector(), ours);
    dlib::serialize(dlib::get_frontal_face_detector(), dlibs);
    // The size floor keeps two empty outputs from comparing equal.
    EXPECT_GT(ours.str().size(), 1000u);
    EXPECT_TRUE(ours.str() == dlibs.str());
}

TEST(NearFaceHogScan, FindsWhatDlibsDetectorWithTheSameSizesFinds) {
    constexpr unsigned long kLevels = 3;
    const dlib::frontal_face_detector whole = dlib::get_frontal_face_detector();
    // The reference matches dlib's detector except that its scanner is capped at kLevels pyramid
    // levels. It copies the scanner's configuration, the overlap tester and one weight vector per
    // filter (num_detectors of them).
    dlib::frontal_face_detector::image_scanner_type scanner;
    scanner.copy_configuration(whole.get_scanner());
    scanner.set_max_pyramid_levels(kLevels);
    std::vector<dlib::frontal_face_detector::feature_vector_type> weights;
    for (unsigned long i = 0; i < whole.num_detectors(); ++i) weights.push_back(whole.get_w(i));
    dlib::frontal_face_detector reference(scanner, whole.get_overlap_tester(), weights);
    vn::NearFaceHogScan scan(kLevels);

    cv::Mat grey = cv::imread(VEXILO_TEST_DATA "/group-photo/three-friends.jpg", cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(grey.empty());
    std::size_t found = 0;
    // The whole photo and crops around and between its faces, at sizes where faces are near the window's.
    for (const double scale : {0.5, 0.7, 1.0})
        for (const cv::Rect& crop : {cv::Rect({}, grey.size()), cv::Rect(0, 0, grey.cols / 2, grey.rows),
                                     cv::Rect(grey.cols / 3, 0, grey.cols / 2, grey.rows / 2)}) {
            cv::Mat picture;
            cv::resize(grey(crop), picture, cv::Size(), scale, scale, cv::INTER_AREA);
            std::vector<dlib::rect_detection> expected;
            reference(dlib::cv_image<unsigned char>(picture), expected);
            const std::vector<dlib::rect_detection> got = scan.scan(picture);
            // Same count, then the same order. For each detection it compares the rectangle, the
            // filter that fired (weight_index) and the confidence, within EXPECT_DOUBLE_EQ's
            // four-ULP margin.
            ASSERT_EQ(got.size(), expected.size()) << scale << " " << crop;
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].rect, expected[i].rect);
                EXPECT_EQ(got[i].weight_index, expected[i].weight_index);
                EXPECT_DOUBLE_EQ(got[i].detection_confidence, expected[i].detection_confidence);
            }
            found += got.size();
        }
    // Across all nine scale and crop pairs at least three detections must appear, so the
    // comparison is not made only on empty lists.
    EXPECT_GE(found, 3u);
}

}  // namespace
