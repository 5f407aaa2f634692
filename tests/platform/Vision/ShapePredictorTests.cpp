// The landmark model evaluated in prefetching order answers exactly as dlib's own evaluation, on
// real faces, on boxes off the face and on boxes running past the picture's edge.
#include <gtest/gtest.h>

#include <sstream>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgcodecs.hpp>

#include "Vision/engine/ModelPaths.h"
#include "Vision/engine/PrefetchingShapePredictor.h"
#include "VisionTestImages.h"

namespace {

TEST(PrefetchingShapePredictor, GivesDlibsOwnPointsToThePixel) {
    dlib::shape_predictor reference;
    vn::PrefetchingShapePredictor predictor;
    dlib::deserialize(vn::landmarkModelPath()) >> reference;
    dlib::deserialize(vn::landmarkModelPath()) >> predictor;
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
            for (const dlib::rectangle& box : {face, dlib::translate_rect(face, side / 3, -side / 4), dlib::grow_rect(face, side / 2),
                                               dlib::translate_rect(face, -face.left() - side / 2, 0)}) {
                const dlib::full_object_detection expected = reference(image, box), got = predictor(image, box);
                ASSERT_EQ(got.num_parts(), expected.num_parts());
                for (unsigned long i = 0; i < got.num_parts(); ++i) EXPECT_EQ(got.part(i), expected.part(i)) << path << " point " << i;
                EXPECT_EQ(got.get_rect(), box);
            }
            ++faces;
        }
    }
    EXPECT_GE(faces, 3);
}

TEST(PrefetchingShapePredictor, RefusesAnotherModelsFile) {
    std::stringstream other;
    dlib::serialize(dlib::get_frontal_face_detector(), other);
    vn::PrefetchingShapePredictor predictor;
    EXPECT_THROW(deserialize(predictor, other), dlib::serialization_error);
}

}  // namespace
