// The `vexilo` program run as a user runs it: a child process on generated clips.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/NSString.h"
#include "LoopbackHttpsServer.h"
#include "ProgramRun.h"
#include "host/video/VideoReader.h"

namespace fs = std::filesystem;

namespace {
class Program : public testing::Test {
protected:
    TempFolder folder;
    fs::path clip = folder / "clip.mp4";
    void SetUp() override {
        TestClipSpec spec;
        spec.frames = 15;
        makeTestClip(clip, spec);
    }
};
}  // namespace

TEST_F(Program, AppliesTheEffectKeepingPictureTimingAndSound) {
    const ProgramRun r = vexilo(folder, {"apply", clip.string(), "-o", (folder / "out.mp4").string(), "--param",
                                  "Render Type=Blur", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Wrote " + (folder / "out.mp4").string() + " (15 frames)\n");
    VideoReader in(clip), out(folder / "out.mp4");
    EXPECT_EQ(out.info().width, in.info().width);
    EXPECT_EQ(out.info().height, in.info().height);
    EXPECT_EQ(out.info().frameRate, in.info().frameRate);
    EXPECT_TRUE(out.info().hasAudio);
    VideoFrame frame;
    int frames = 0;
    while (out.read(frame)) ++frames;
    EXPECT_EQ(frames, 15);
}

// The analysis is kept in the project; a later render reads it and never analyses again.
TEST_F(Program, RendersAgainFromASavedProjectWithoutAnalysing) {
    const std::string project = (folder / "clip.vexilo").string();
    ProgramRun r = vexilo(folder, {"analyze", clip.string(), "--project", project, "--verbose", "--param", "1002=2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("开始分析"), std::string::npos);  // the effect's start-analysis line
    auto saved = NSPropertyListSerialization::propertyListWithContentsOfFile(project);
    ASSERT_TRUE(saved);
    bool hasAnalysis = false;
    for (const auto& p : *valueForKey<NSArray>(*saved->get<NSDictionary>(), "Parameters")) {
        const auto& entry = *p.get<NSDictionary>();
        if (valueForKey<NSNumber>(entry, "ID")->longLongValue() == 1000)
            hasAnalysis = valueForKey<NSDictionary>(entry, "Value")->count("Frame Duration") == 1;
    }
    EXPECT_TRUE(hasAnalysis);

    r = vexilo(folder, {"render", clip.string(), "-o", (folder / "again.mp4").string(), "--project", project,
                        "--verbose", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("开始分析"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "again.mp4"));

    r = vexilo(folder, {"params", "--project", project});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Analysis Interval          int      2"), std::string::npos) << r.out;
}

// The effect starts an update check when it is set up; the program ends when its own work is
// done. The server holds the check's request for as long as the test runs, so a program that
// waited for the check would end only when the fetch timed out.
TEST_F(Program, EndsWithoutWaitingForAPendingUpdateCheck) {
    LoopbackHttpsServer server(HttpsReply{HttpsReply::Mode::stall});
    setenv("VEXILO_SITE_ROOT", server.rootURL().c_str(), 1);
    setenv("VEXILO_TEST_CA_BUNDLE", server.caFile().c_str(), 1);
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun r = vexilo(folder, {"params"});
    const auto ended = std::chrono::steady_clock::now();
    unsetenv("VEXILO_SITE_ROOT");
    unsetenv("VEXILO_TEST_CA_BUNDLE");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Render Type"), std::string::npos);
    EXPECT_LT(ended - started, kURLFetchTimeout / 2);
}

// Bad input of every kind: one line naming the problem, a non-zero status, no output file.
TEST_F(Program, BadInputFailsWithOneLineAndNoOutput) {
    std::ofstream(folder / "notes.txt") << "not a video\n";
    const std::string full = slurp(clip);
    std::ofstream(folder / "truncated.mp4", std::ios::binary) << full.substr(0, full.size() / 3);
    std::ofstream(folder / "damaged.vexilo") << "<?xml version=\"1.0\"?><plist><dict><key>Format</key>";
    const std::string out = (folder / "out.mp4").string();
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{"apply", (folder / "missing.mp4").string(), "-o", out}, 1, "missing.mp4"},
        {{"apply", (folder / "notes.txt").string(), "-o", out}, 1, "notes.txt"},
        {{"apply", (folder / "truncated.mp4").string(), "-o", out}, 1, "truncated.mp4"},
        {{"apply", clip.string(), "-o", (folder / "no" / "such" / "out.mp4").string()}, 1, "out.mp4"},
        {{"apply", clip.string(), "-o", clip.string()}, 2, "is the input"},
        {{"apply", clip.string(), "-o", out, "--project", out}, 2, "is the output"},
        {{"render", clip.string(), "-o", out, "--project", clip.string()}, 2, "is the input"},
        {{"apply", clip.string(), "-o", out, "--param", "Sparkle=1"}, 2, "unknown parameter 'Sparkle'"},
        {{"apply", clip.string(), "-o", out, "--param", "1501=500"}, 2, "500 is outside 0..100"},
        {{"render", clip.string(), "-o", out, "--project", (folder / "damaged.vexilo").string()}, 1, "damaged.vexilo"},
        {{"render", clip.string(), "-o", out, "--project", (folder / "none.vexilo").string()}, 1, "none.vexilo"},
    };
    const auto before = filesIn(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun r = vexilo(folder, c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.rfind("vexilo: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(filesIn(folder.path()), before);
    }
}

// Face engines that cannot run (here a level no build exists for) stop the analysis with their
// own error at the first face, not a run that leaves the faces uncovered.
TEST_F(Program, FaceEnginesThatCannotRunStopTheAnalysis) {
    const std::string faces = "/usr/share/doc/opencv-doc/examples/data/Megamind.avi";
    const auto before = filesIn(folder.path());
    const ProgramRun r = vexilo(folder, {"apply", faces, "-o", (folder / "out.mp4").string()}, {},
                                [] { ::setenv("VEXILO_CPU_LEVEL", "fastest", 1); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vexilo: the analysis failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("VEXILO_CPU_LEVEL is \"fastest\""), std::string::npos) << r.err;
    EXPECT_EQ(filesIn(folder.path()), before);
}

// The stream an editor would take among several (the default one), every sound track, 10-bit 4:4:4
// and an odd size kept; off a terminal, progress is plain lines.
TEST_F(Program, TakesInputsAsTheyCome) {
    const fs::path input = folder / "several.mkv";
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=64x48:r=10:d=1 -f lavfi -i testsrc2=s=64x48:r=10:d=1,format=yuv444p,crop=63:47:0:0 "
        "-f lavfi -i sine=f=440:d=1 -f lavfi -i sine=f=660:d=1 -map 0 -map 1 -map 2 -map 3 -c:v libx264 "
        "-pix_fmt:v:1 yuv444p10le -c:a flac -disposition:v:0 0 -disposition:v:1 default " + input.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path output = folder / "out.mkv";
    const ProgramRun r = vexilo(folder, {"apply", input.string(), "-o", output.string(), "--param", "Render Type=Blur"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_NE(r.err.find("Applying: done, 10 frames"), std::string::npos) << r.err;
    const VideoInfo info = VideoReader(output).info();
    EXPECT_EQ(info.width, 63);
    EXPECT_EQ(info.height, 47);
    EXPECT_EQ(info.pixelFormat, "yuv444p10le");
    const ProgramRun probe{std::system(("ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 " +
                                        output.string() + " > " + (folder / "audio.txt").string()).c_str())};
    ASSERT_EQ(probe.status, 0);
    const std::string audio = slurp(folder / "audio.txt");
    EXPECT_EQ(std::count(audio.begin(), audio.end(), '\n'), 2) << audio;
}

// A disk that fills up while the output is written: one line, and nothing left behind.
TEST_F(Program, AFullDiskLeavesNothingBehind) {
    const auto before = filesIn(folder.path());
    const ProgramRun r = vexilo(folder, {"apply", clip.string(), "-o", (folder / "out.mp4").string(), "--quiet"}, {}, [] {
        // Writes past 1000 bytes fail as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("vexilo: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("out.mp4: cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(filesIn(folder.path()), before);
}

TEST_F(Program, AnswersHelpAndVersion) {
    ProgramRun r = vexilo(folder, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("vexilo ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    r = vexilo(folder, {"render", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: vexilo"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

// Ctrl-C, a hang-up and a termination request each stop the run once the output is under way:
// the conventional status, one line, and nothing left behind, the hidden partial file included.
TEST_F(Program, InterruptionLeavesNothingBehind) {
    TestClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.frames = 400;
    spec.textured = true;
    const fs::path longClip = folder / "long.mp4";
    makeTestClip(longClip, spec);
    const auto before = filesIn(folder.path());
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGHUP, 129}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        const ProgramRun r = vexilo(folder, {"apply", longClip.string(), "-o", (folder / "out.mp4").string(), "--quiet"},
                                    [&, signal = signal](pid_t pid) {
                                        // Once the partial output exists, the work is under way.
                                        for (int i = 0; i < 3000 && filesIn(folder.path()) == before; ++i)
                                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                        kill(pid, signal);
                                    });
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_EQ(r.err, "vexilo: interrupted; nothing was written\n");
        EXPECT_EQ(filesIn(folder.path()), before);
    }
}
