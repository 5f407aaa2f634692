// Fits the landmark box read from the predictor's first answer (Vision/engine/LandmarkBoxFit.h)
// on the HELEN training photographs of the face set (scripts/lay-face-set.sh), kept apart from
// the photographs the face set benchmark measures on. For each annotated face that the network
// finds: the first answer on the box the network's box implies, and the HOG detector's box
// around the annotated points (on a crop where the face is about 110 px). Prints the table for
// platform/Vision/engine/LandmarkBoxFitTable.inc on stdout; not a timing benchmark.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceSet.h"
#include "Vision/engine/DlibEngineLoader.h"
#include "Vision/engine/FaceBoxes.h"
#include "Vision/engine/LandmarkBoxFit.h"
#include "Vision/engine/ModelPaths.h"

namespace {
using namespace vision_bench;

constexpr double kHogFaceSide = 110;  // px of the crop the HOG detector sees the face at
constexpr double kRidge = 0.01;  // keeps the fit steady where inputs move together

cv::Rect2d pointsExtent(const Points68& points) {
    cv::Point2d low = points[0], high = points[0];
    for (const cv::Point2d& p : points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return {low, high};
}

// The HOG detector's landmark box for the face whose points' extent is `extent`, if it finds it.
std::optional<cv::Rect2d> hogBoxAround(vn::GrayFaceDetector& hog, const cv::Mat& gray, const cv::Rect2d& extent) {
    const double side = std::max(extent.width, extent.height);
    const cv::Point2d centre = (extent.tl() + extent.br()) / 2;
    const cv::Rect crop = cv::Rect(cv::Rect2d(centre.x - 1.3 * side, centre.y - 1.3 * side, 2.6 * side, 2.6 * side)) &
                          cv::Rect({}, gray.size());
    const double scale = kHogFaceSide / side;
    cv::Mat scaled;
    cv::resize(gray(crop), scaled, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    std::optional<cv::Rect2d> best;
    double bestOverlap = 0.4;
    for (const vn::DetectedFace& found : hog.detect(scaled)) {
        const cv::Rect2d b = vn::landmarkBoxFromPlatformBox(found.box);
        const cv::Rect2d box(b.x / scale + crop.x, b.y / scale + crop.y, b.width / scale, b.height / scale);
        const double overlap = intersectionOverUnion(box, extent);
        if (overlap > bestOverlap) best = box, bestOverlap = overlap;
    }
    return best;
}

}  // namespace

int main() {
    const std::vector<AnnotatedPhoto> photos = annotatedPhotos("helen-train");
    if (photos.empty()) {
        std::fprintf(stderr, "helen-train not laid out in %s (bash scripts/lay-face-set.sh SNAPSHOT); nothing fitted\n",
                     faceSetFolder().c_str());
        return 1;
    }
    const vn::Engines engines = vn::realEngines();
    const auto predictor = vn::dlibEngines().shapePredictor(vn::landmarkModelPath());
    const auto hog = vn::dlibEngines().hogFaceDetector();
    cv::Mat inputs(0, vn::kLandmarkBoxInputs, CV_64F), outputs(0, 3, CV_64F);
    for (const AnnotatedPhoto& photo : photos) {
        const cv::Mat pixels = cv::imread(photo.image.string(), cv::IMREAD_COLOR);
        if (pixels.empty()) continue;
        vn::UprightImage image(pixels);
        const std::vector<vn::DetectedFace> detected = engines.faces->detectFaces(image, 3, vn::kSmallestFaceToFind);
        for (const AnnotatedFace& face : photo.faces) {
            const cv::Rect2d extent = pointsExtent(face.points);
            const vn::DetectedFace* match = nullptr;
            double bestOverlap = 0.3;
            for (const vn::DetectedFace& d : detected) {
                const double overlap = intersectionOverUnion(face.box(), vn::landmarkBoxFromPlatformBox(d.box));
                if (overlap >= bestOverlap) match = &d, bestOverlap = overlap;
            }
            const auto hogBox = match ? hogBoxAround(*hog, image.gray(), extent) : std::nullopt;
            if (!hogBox) continue;
            const cv::Rect2d given = vn::landmarkBoxFromPlatformBox(match->box);
            const vn::FacePoints68 first = predictor->landmarksInLandmarkBox(image, given);
            const vn::LandmarkBoxInputs in = vn::landmarkBoxInputs(first, given);
            const vn::LandmarkBoxOutputs out = vn::landmarkBoxOutputs(first, *hogBox);
            inputs.push_back(cv::Mat(1, int(in.size()), CV_64F, const_cast<double*>(in.data())));
            outputs.push_back(cv::Mat(1, int(out.size()), CV_64F, const_cast<double*>(out.data())));
        }
    }
    // Ridge least squares; the constant input is not held back.
    cv::Mat normal = inputs.t() * inputs;
    for (int i = 0; i + 1 < normal.rows; ++i) normal.at<double>(i, i) += kRidge;
    cv::Mat fit;
    cv::solve(normal, inputs.t() * outputs, fit, cv::DECOMP_CHOLESKY);
    std::printf("// Made by vision_landmark_box_fit from %d faces.\n", inputs.rows);
    for (int i = 0; i < fit.rows; ++i)
        std::printf("{%.6f, %.6f, %.6f},\n", fit.at<double>(i, 0), fit.at<double>(i, 1), fit.at<double>(i, 2));
    return 0;
}
