// The face network that the engine runs, made by the install script to take planar input and
// widened to the runtime's channel blocks, answers as the network it was made from does, anchor by
// anchor, on real pictures.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "Vision/engine/BlazeFaceNetwork.h"
#include "Vision/engine/ModelPaths.h"
#include "VisionTestImages.h"

namespace {

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// `picture`, or its `region`, shrunk or enlarged to fit the network's input.
cv::Mat networkInput(const cv::Mat& picture, cv::Rect region) {
    const double scale = vn::BlazeFaceNetwork::inputScale(region.size());
    cv::Mat input;
    cv::resize(picture(region), input, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return input;
}

TEST(VisionFaceNetwork, TheWidenedNetworkAnswersAsItsSourceDoes) {
    const std::string widened = vn::faceModelPath();
    const std::string source = std::filesystem::path(widened).replace_filename("face_detection_back_256x256_barracuda.onnx");
    const vn::BlazeFaceNetwork wide(vn::faceRuntimePath(), fileBytes(widened));
    const vn::BlazeFaceNetwork original(vn::faceRuntimePath(), fileBytes(source),
                                        vn::BlazeFaceNetwork::InputLayout::interleaved);

    const cv::Mat friends = cv::imread(VEXILO_TEST_DATA "/group-photo/three-friends.jpg", cv::IMREAD_COLOR);
    const cv::Mat messi = vision_test::loadPicture("messi5.jpg");
    cv::Mat megamind;
    cv::VideoCapture video(vision_test::exampleDataPath("Megamind.avi"));
    for (int i = 0; i < 120; ++i) video.read(megamind);
    ASSERT_FALSE(friends.empty() || messi.empty() || megamind.empty());
    const cv::Mat inputs[] = {networkInput(friends, {0, 0, friends.cols, friends.rows}),
                              networkInput(friends, {100, 150, 180, 180}),  // a tile, enlarged
                              networkInput(messi, {0, 0, messi.cols, messi.rows}),
                              networkInput(megamind, {0, 0, megamind.cols, megamind.rows})};
    int faces = 0;
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        SCOPED_TRACE(i);
        // Every anchor, in the same order from both.
        const auto got = wide.candidates(inputs[i], 0);
        const auto expected = original.candidates(inputs[i], 0);
        ASSERT_EQ(got.size(), expected.size());
        double scoreError = 0, boxError = 0;
        for (std::size_t a = 0; a < got.size(); ++a) {
            scoreError = std::max(scoreError, double(std::abs(got[a].confidence - expected[a].confidence)));
            const cv::Rect2d& g = got[a].box;
            const cv::Rect2d& e = expected[a].box;
            boxError = std::max({boxError, std::abs(g.x - e.x), std::abs(g.y - e.y), std::abs(g.width - e.width),
                                 std::abs(g.height - e.height)});
            faces += expected[a].confidence >= 0.6f;
        }
        // Rounding alone: measured up to 1.3e-6 and 4e-4 pixels of the network's input.
        EXPECT_LT(scoreError, 1e-5);
        EXPECT_LT(boxError, 2e-3);
    }
    EXPECT_GE(faces, 5);
}

TEST(VisionFaceNetwork, RunningItLeavesNoUsageRecordsBehind) {
    // The runtime would keep a device identifier and usage records under the cache folder (to send
    // away); a run with a fresh home must leave that home empty.
    // The child runs this test again from the start: it finds the parent's folder in the environment.
    const char* parents = std::getenv("VEXILO_TEST_FRESH_HOME");
    const std::filesystem::path home =
        parents ? parents : std::filesystem::temp_directory_path() / ("vexilo-home-" + std::to_string(getpid()));
    setenv("VEXILO_TEST_FRESH_HOME", home.c_str(), 1);
    std::filesystem::create_directories(home);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_CACHE_HOME");
            const vn::BlazeFaceNetwork network(vn::faceRuntimePath(), fileBytes(vn::faceModelPath()));
            network.candidates(cv::Mat(256, 256, CV_8UC3, cv::Scalar(128, 128, 128)), 0.5f);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
    std::filesystem::remove_all(home);
    unsetenv("VEXILO_TEST_FRESH_HOME");
}

}  // namespace
