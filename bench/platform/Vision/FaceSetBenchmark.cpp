// The face and landmark engines on the annotated face set (scripts/lay-face-set.sh): per face
// size band, the share of faces that the default disc covers at 90% or more, the share found
// (overlap 0.3 between the annotated box and the box the landmark stage reads from the reported
// one), the landmark error; per pass, false covers a photo and the time a photo.
// Passes: the photos as they are; the group photos shrunk until their smallest face is 22 px
// wide, alone and in a 1080p frame; the portraits grey and at 60% contrast. Skips when the set
// is not laid out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceSet.h"
#include "Vision/engine/FaceBoxes.h"
#include "Vision/engine/VNEngines.h"

namespace {
using namespace vision_bench;

constexpr double kCovered = 0.9;
constexpr double kFound = 0.3;
const int kBands[] = {0, 20, 40, 80, 160};

struct Tally {
    int faces = 0, covered = 0, found = 0, landmarked = 0;
    double landmarkError = 0;
};

// A photo as a pass shows it: point p of the photo lies at p * scale + offset.
struct Shown {
    cv::Mat pixels;
    double scale = 1;
    cv::Point2d offset;
};

struct Pass {
    std::string name;
    std::string folder;
    // The photo as this pass shows it (empty to leave it out).
    std::function<Shown(const cv::Mat&, const AnnotatedPhoto&)> prepare;
};

int band(double width) {
    int b = 0;
    for (int i = 0; i < int(std::size(kBands)); ++i)
        if (width >= kBands[i]) b = i;
    return b;
}

std::string bandName(int b) {
    return b + 1 < int(std::size(kBands)) ? std::to_string(kBands[b]) + "-" + std::to_string(kBands[b + 1]) + " px"
                                          : std::to_string(kBands[b]) + "+ px";
}

double percent(int part, int whole) { return whole ? 100.0 * part / whole : 0; }

void printTable(const std::string& title, const std::map<int, Tally>& bands, int photos, int falseCovers, double seconds) {
    std::printf("\n%s: %d photos, %.2f false covers a photo, %.1f ms a photo\n", title.c_str(), photos,
                photos ? double(falseCovers) / photos : 0.0, photos ? 1e3 * seconds / photos : 0.0);
    std::printf("  %-11s %6s %11s %9s %14s\n", "face width", "faces", "covered 90%", "found", "landmark error");
    Tally all;
    for (const auto& [b, t] : bands) {
        std::printf("  %-11s %6d %10.1f%% %8.1f%% %14.4f\n", bandName(b).c_str(), t.faces, percent(t.covered, t.faces),
                    percent(t.found, t.faces), t.landmarked ? t.landmarkError / t.landmarked : 0.0);
        all.faces += t.faces, all.covered += t.covered, all.found += t.found;
        all.landmarked += t.landmarked, all.landmarkError += t.landmarkError;
    }
    std::printf("  %-11s %6d %10.1f%% %8.1f%% %14.4f\n", "all", all.faces, percent(all.covered, all.faces),
                percent(all.found, all.faces), all.landmarked ? all.landmarkError / all.landmarked : 0.0);
}

void runPass(const Pass& pass, const vn::Engines& engines, benchmark::State& state) {
    std::map<int, Tally> bands;
    int photos = 0, falseCovers = 0, misses = 0;
    double seconds = 0;
    for (const AnnotatedPhoto& photo : annotatedPhotos(pass.folder)) {
        const cv::Mat original = cv::imread(photo.image.string(), cv::IMREAD_COLOR);
        if (original.empty()) continue;
        const Shown shown = pass.prepare(original, photo);
        if (shown.pixels.empty()) continue;
        ++photos;

        const auto start = std::chrono::steady_clock::now();
        vn::UprightImage image(shown.pixels);
        const std::vector<vn::DetectedFace> detected = engines.faces->detectFaces(image, 3, vn::kSmallestFaceToFind);
        std::vector<Points68> points(detected.size());
        for (std::size_t i = 0; i < detected.size(); ++i) {
            const vn::FacePoints68 p = engines.landmarks->landmarks(image, detected[i].box);
            std::copy(p.begin(), p.end(), points[i].begin());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // The reported boxes are the covers; what the detector takes for the face is the box that
        // the landmark stage reads from them.
        std::vector<cv::Rect2d> reported, faceBoxes;
        for (const vn::DetectedFace& d : detected) {
            reported.push_back(d.box);
            faceBoxes.push_back(vn::landmarkBoxFromPlatformBox(d.box));
        }
        std::vector<bool> matched(reported.size(), false);
        for (const AnnotatedFace& annotated : photo.faces) {
            const AnnotatedFace face = placedFace(annotated, shown.scale, shown.offset);
            const cv::Rect2d box = face.box();
            Tally& t = bands[band(box.width)];
            ++t.faces;
            const double coverage = discCoverage(box, reported);
            if (coverage >= kCovered) {
                ++t.covered;
            } else if (box.width >= kBands[1] && ++misses <= 12) {
                std::printf("  under 90%%: %s (%s) %.0f px wide, %.0f%% covered\n", photo.name.c_str(), pass.name.c_str(),
                            box.width, 100 * coverage);
            }
            int best = -1;
            double bestOverlap = kFound;
            for (std::size_t i = 0; i < reported.size(); ++i) {
                const double overlap = intersectionOverUnion(box, faceBoxes[i]);
                if (overlap >= bestOverlap) best = int(i), bestOverlap = overlap;
            }
            if (best < 0) continue;
            ++t.found;
            matched[std::size_t(best)] = true;
            ++t.landmarked;
            t.landmarkError += landmarkError(points[std::size_t(best)], face.points);
        }
        for (std::size_t i = 0; i < reported.size(); ++i) falseCovers += !matched[i];
    }
    printTable(pass.name, bands, photos, falseCovers, seconds);
    state.counters[pass.name + " ms/photo"] = photos ? 1e3 * seconds / photos : 0;
}

void BM_FaceSet(benchmark::State& state) {
    if (annotatedPhotos("afw").empty() || annotatedPhotos("helen").empty())
        return state.SkipWithError(("face set not laid out in " + faceSetFolder().string() +
                                    " (bash scripts/lay-face-set.sh SNAPSHOT); nothing measured")
                                       .c_str());
    const vn::Engines engines = vn::realEngines();
    const auto asIs = [](const cv::Mat& m, const AnnotatedPhoto&) { return Shown{m}; };
    // Shrunk until the smallest annotated face is 22 px wide; photos with no face above that are left out.
    const auto shrunk = [](const cv::Mat& m, const AnnotatedPhoto& photo) {
        double smallest = 1e9;
        for (const AnnotatedFace& f : photo.faces) smallest = std::min(smallest, f.box().width);
        const double scale = 22 / smallest;
        return scale < 0.9 ? Shown{scaledImage(m, scale), scale} : Shown{};
    };
    // The shrunk photo in the middle of a black 1920 x 1080 frame.
    const auto shrunkIn1080p = [shrunk](const cv::Mat& m, const AnnotatedPhoto& photo) {
        Shown small = shrunk(m, photo);
        const cv::Size frame(1920, 1080);
        if (small.pixels.empty() || small.pixels.cols > frame.width || small.pixels.rows > frame.height) return Shown{};
        Shown framed{cv::Mat(frame, CV_8UC3, cv::Scalar::all(0)), small.scale};
        const cv::Point at((frame.width - small.pixels.cols) / 2, (frame.height - small.pixels.rows) / 2);
        small.pixels.copyTo(framed.pixels(cv::Rect(at, small.pixels.size())));
        framed.offset = at;
        return framed;
    };
    const auto greyLowContrast = [](const cv::Mat& m, const AnnotatedPhoto&) {
        cv::Mat grey, out;
        cv::cvtColor(m, grey, cv::COLOR_BGR2GRAY);
        grey.convertTo(grey, -1, 0.6, 0.4 * 128);
        cv::cvtColor(grey, out, cv::COLOR_GRAY2BGR);
        return Shown{out};
    };
    const Pass passes[] = {{"afw", "afw", asIs},
                           {"afw shrunk", "afw", shrunk},
                           {"afw shrunk in 1080p", "afw", shrunkIn1080p},
                           {"helen", "helen", asIs},
                           {"helen grey low contrast", "helen", greyLowContrast}};
    for (auto _ : state)
        for (const Pass& pass : passes) runPass(pass, engines, state);
}
BENCHMARK(BM_FaceSet)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
