// The dlib engines built twice, portable and for x86-64-v3: which one runs, the errors when none
// can be loaded, errors thrown inside a module caught outside, and the two builds' answers alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <opencv2/videoio.hpp>

#include "Vision/VNFaceEnginePreparation.h"
#include "Vision/VNSequenceRequestHandler.h"
#include "Vision/VNTrackObjectRequest.h"
#include "Vision/engine/CpuLevel.h"
#include "Vision/engine/DlibEngineLoader.h"
#include "Vision/engine/ModelEngines.h"
#include "Vision/engine/ModelPaths.h"
#include "VisionTestImages.h"

namespace {

namespace fs = std::filesystem;
using vn::CpuLevel;

struct ScopedEnvironment {
    ScopedEnvironment(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedEnvironment() { ::unsetenv(name_); }
    const char* name_;
};

struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "vx-dlib-modules-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { fs::remove_all(path); }
    std::string path;
};

// What `action` threw as E, empty when it threw nothing.
template <class E>
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}

TEST(DlibEngineModules, TheMachinesLevelRunsUnlessPortableIsAskedFor) {
    struct Case {
        bool machineRunsV3;
        const char* setting;
        CpuLevel expected;
    };
    for (const Case& c : {Case{true, nullptr, CpuLevel::X86_64_V3}, Case{false, nullptr, CpuLevel::Portable},
                          Case{true, "", CpuLevel::X86_64_V3}, Case{true, "portable", CpuLevel::Portable},
                          Case{false, "portable", CpuLevel::Portable}}) {
        SCOPED_TRACE(testing::Message() << c.machineRunsV3 << " " << (c.setting ? c.setting : "(unset)"));
        EXPECT_EQ(vn::chooseCpuLevel(c.machineRunsV3, c.setting), c.expected);
    }
    // Never more than the machine runs, whatever the setting says.
    const std::string error = errorOf<vn::EnginesUnavailable>([] { vn::chooseCpuLevel(false, "x86-64-v3"); });
    EXPECT_NE(error.find("VEXILO_CPU_LEVEL is \"x86-64-v3\""), std::string::npos) << error;

    ScopedEnvironment portable("VEXILO_CPU_LEVEL", "portable");
    EXPECT_EQ(vn::currentCpuLevel(), CpuLevel::Portable);
}

TEST(DlibEngineModules, AModuleThatCannotBeLoadedIsAClearError) {
    ScratchFolder empty, broken, foreign;
    const std::string name = vn::dlibModuleFileName(CpuLevel::Portable);
    std::ofstream(fs::path(broken.path) / name) << "not a shared object";
    // A shared object of the build without the entry: the shader library.
    fs::copy_file(VEXILO_SHADER_LIBRARY, fs::path(foreign.path) / name);
    struct Case {
        std::vector<std::string> folders;
        std::string expected;
    };
    for (const Case& c : {Case{{empty.path, "/nonexistent"}, "the face engines " + name + " are missing (looked in " +
                                                                empty.path + ", /nonexistent)"},
                          Case{{empty.path, broken.path}, "cannot load the face engines " + broken.path + "/" + name},
                          Case{{foreign.path}, foreign.path + "/" + name + " is not a face engine module of this build"}}) {
        SCOPED_TRACE(c.expected);
        const std::string error = errorOf<vn::EnginesUnavailable>([&] { vn::loadDlibEngines(CpuLevel::Portable, c.folders); });
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected);
    }
}

TEST(DlibEngineModules, EnginesWithoutTheirModuleFailEveryCall) {
    vn::UprightImage image(vision_test::loadPicture("messi5.jpg"));
    ASSERT_GT(image.size().width, 0);
    vn::ModelLandmarkEngine landmarks(vn::landmarkModelPath());
    vn::ModelTrackerEngine trackers(vn::realEngines().faces);
    ScopedEnvironment wrong("VEXILO_CPU_LEVEL", "fastest");
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_NE(errorOf<vn::EnginesUnavailable>([&] { landmarks.landmarks(image, {200, 60, 80, 80}); }).find("VEXILO_CPU_LEVEL"), std::string::npos);
        EXPECT_NE(errorOf<vn::EnginesUnavailable>([&] { trackers.startTracking(image, {200, 60, 80, 80}); }).find("VEXILO_CPU_LEVEL"), std::string::npos);
    }
}

TEST(DlibEngineModules, EnginesReadAheadThatCannotBeReadLeaveTheErrorToTheirFirstRequest) {
    vn::UprightImage image(vision_test::loadPicture("messi5.jpg"));
    auto landmarks = std::make_shared<vn::ModelLandmarkEngine>(vn::landmarkModelPath());
    ScopedEnvironment wrong("VEXILO_CPU_LEVEL", "fastest");
    {
        vn::ScopedEngines engines({nullptr, landmarks, nullptr});
        VNFaceEnginePreparation preparation;
    }
    EXPECT_NE(errorOf<vn::EnginesUnavailable>([&] { landmarks->landmarks(image, {200, 60, 80, 80}); }).find("VEXILO_CPU_LEVEL"),
              std::string::npos);
}

// Not one request's failure: the perform call lets it through for its caller to stop on.
TEST(DlibEngineModules, UnavailableEnginesEscapeThePerformCall) {
    const auto face = VNFaceObservation::observationWithBoundingBox(CGRectMake(0.3, 0.5, 0.2, 0.25));
    auto track = std::make_shared<VNTrackObjectRequest>(face);
    VNSequenceRequestHandler handler;
    ScopedEnvironment wrong("VEXILO_CPU_LEVEL", "fastest");
    const auto buffer = vision_test::pixelBufferShowing(vision_test::loadPicture("messi5.jpg"));
    EXPECT_THROW(handler.performRequests(std::vector{track}, buffer, kCGImagePropertyOrientationUp, nullptr),
                 vn::EnginesUnavailable);
}

std::vector<CpuLevel> levelsOfThisMachine() {
    if (vn::machineRunsX86_64V3()) return {CpuLevel::Portable, CpuLevel::X86_64_V3};
    return {CpuLevel::Portable};
}

TEST(DlibEngineModules, ErrorsThrownInsideEitherModuleAreCaughtAsEngineErrors) {
    vn::UprightImage image(vision_test::loadPicture("messi5.jpg"));
    for (CpuLevel level : levelsOfThisMachine()) {
        SCOPED_TRACE(vn::dlibModuleFileName(level));
        const vn::DlibEngineFactory& engines = vn::loadDlibEngines(level, vn::dlibModuleFolders());
        EXPECT_NE(errorOf<vn::EngineError>([&] { engines.shapePredictor("/nonexistent/predictor.dat"); }).find("/nonexistent/predictor.dat"),
                  std::string::npos);
        auto trackers = engines.correlationTracker(vn::realEngines().faces);
        EXPECT_EQ(errorOf<vn::EngineError>([&] { trackers->startTracking(image, {10, 10, 0, 0}); }), "cannot track an empty box");
    }
}

// Both builds side by side in one process: the same faces, points and tracks on real frames,
// up to the rounding that the wider vector code changes (a pixel).
TEST(DlibEngineModules, PortableAndV3BuildsGiveTheSameFacesLandmarksAndTracks) {
    if (!vn::machineRunsX86_64V3()) GTEST_SKIP() << "this machine runs the portable build only";
    const vn::DlibEngineFactory& portable = vn::loadDlibEngines(CpuLevel::Portable, vn::dlibModuleFolders());
    const vn::DlibEngineFactory& v3 = vn::loadDlibEngines(CpuLevel::X86_64_V3, vn::dlibModuleFolders());
    ASSERT_NE(&portable, &v3);

    std::vector<cv::Mat> frames;
    cv::VideoCapture video(vision_test::exampleDataPath("Megamind.avi"));
    for (cv::Mat frame; frames.size() < 40 && video.read(frame);) frames.push_back(frame.clone());
    ASSERT_EQ(frames.size(), 40u);
    auto faces = vn::realEngines().faces;
    vn::UprightImage first(frames[1]);  // frame 0 is black
    const auto found = faces->detectFaces(first, 3, vn::kSmallestFaceToFind);
    ASSERT_FALSE(found.empty());
    const cv::Rect2d face = found[0].box;

    const auto nearlyEqual = [](const cv::Rect2d& a, const cv::Rect2d& b) {
        return std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1 && std::abs(a.width - b.width) < 1 &&
               std::abs(a.height - b.height) < 1;
    };
    const auto hog = portable.hogFaceDetector()->detect(first.gray()), hogV3 = v3.hogFaceDetector()->detect(first.gray());
    ASSERT_EQ(hog.size(), hogV3.size());
    for (std::size_t i = 0; i < hog.size(); ++i) {
        EXPECT_TRUE(nearlyEqual(hog[i].box, hogV3[i].box)) << hog[i].box << " " << hogV3[i].box;
        EXPECT_NEAR(hog[i].confidence, hogV3[i].confidence, 1e-3);
    }

    const auto points = portable.shapePredictor(vn::landmarkModelPath())->landmarks(first, face);
    const auto pointsV3 = v3.shapePredictor(vn::landmarkModelPath())->landmarks(first, face);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(cv::norm(points[i] - pointsV3[i]), 0.5) << "point " << i;

    // One step from the same box at a time: over many frames the tracker magnifies rounding.
    auto trackers = portable.correlationTracker(faces), trackersV3 = v3.correlationTracker(faces);
    cv::Rect2d box = face;
    for (std::size_t i = 2; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        vn::UprightImage previous(frames[i - 1]), image(frames[i]);
        const vn::TrackStep step = trackers->startTracking(previous, box)->update(image);
        const vn::TrackStep stepV3 = trackersV3->startTracking(previous, box)->update(image);
        EXPECT_TRUE(nearlyEqual(step.box, stepV3.box)) << step.box << " " << stepV3.box;
        EXPECT_NEAR(step.confidence, stepV3.confidence, 0.01);
        box = step.box;
    }
}

}  // namespace
