#include "Vision/engine/DlibEngines.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>

#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>
#include <tbb/parallel_invoke.h>

#include "Vision/engine/FaceBoxes.h"
#include "Vision/engine/FrontalFaceDetector.h"
#include "Vision/engine/LandmarkBoxFit.h"
#include "Vision/engine/NearFaceHogScan.h"
#include "Vision/engine/PrefetchingShapePredictor.h"
#include "Vision/engine/ScratchPool.h"
#include "Vision/engine/TrackerConfidence.h"
#include "Vision/engine/WeightedNms.h"

namespace vn {

// Upright rows read in place as a dlib image of `Pixel` (unsigned char, bgr_pixel or
// bgr_alpha_pixel, as the rows hold). Colour pixels read as dlib's own grey, the mean of the three.
template <class Pixel>
struct RowsImage {
    const UprightRows* rows;
};
template <class Pixel> long num_rows(const RowsImage<Pixel>& image) { return image.rows->size.height; }
template <class Pixel> long num_columns(const RowsImage<Pixel>& image) { return image.rows->size.width; }
template <class Pixel> const void* image_data(const RowsImage<Pixel>& image) { return image.rows->firstRow; }
template <class Pixel> long width_step(const RowsImage<Pixel>& image) { return long(image.rows->rowStep); }

}  // namespace vn

template <class Pixel>
struct dlib::image_traits<vn::RowsImage<Pixel>> {
    using pixel_type = Pixel;
};

namespace vn {
namespace {

// HOG cost grows with the picture; larger frames are scanned at this longer side.
constexpr int kHogMaxSide = 1280;

dlib::cv_image<unsigned char> dlibView(const cv::Mat& gray) { return dlib::cv_image<unsigned char>(gray); }

dlib::drectangle toDlib(const cv::Rect2d& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }
cv::Rect2d fromDlib(const dlib::drectangle& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// The whole pixels from `topLeft` to `bottomRight`, clipped to an image of `size`.
cv::Rect pixelsCovering(const cv::Point2d& topLeft, const cv::Point2d& bottomRight, cv::Size size) {
    return cv::Rect(cv::Point(int(std::floor(topLeft.x)), int(std::floor(topLeft.y))),
                    cv::Point(int(std::ceil(bottomRight.x)), int(std::ceil(bottomRight.y)))) &
           cv::Rect({}, size);
}

}  // namespace

struct HogFaceDetector::Impl {
    ScratchPool<dlib::frontal_face_detector> detectors{[prototype = frontalFaceDetector()] {
        return std::make_unique<dlib::frontal_face_detector>(prototype);
    }};
};

HogFaceDetector::HogFaceDetector() : impl_(std::make_unique<Impl>()) {}
HogFaceDetector::~HogFaceDetector() = default;

std::vector<DetectedFace> HogFaceDetector::detect(const cv::Mat& gray) {
    const double scale = std::min(1.0, double(kHogMaxSide) / std::max(gray.cols, gray.rows));
    cv::Mat scanned = gray;
    if (scale < 1) cv::resize(gray, scanned, cv::Size(), scale, scale, cv::INTER_AREA);
    std::vector<DetectedFace> faces;
    const std::vector<dlib::rect_detection> found = impl_->detectors.use([&](dlib::frontal_face_detector& detector) {
        std::vector<dlib::rect_detection> detections;
        detector(dlibView(scanned), detections, 0.0);
        return detections;
    });
    for (const dlib::rect_detection& d : found) {
        cv::Rect2d box = fromDlib(dlib::drectangle(d.rect));
        box = cv::Rect2d(box.x / scale, box.y / scale, box.width / scale, box.height / scale);
        // The detector's margin (0 at its threshold) as a 0.5-1 confidence.
        const float confidence = float(std::clamp(0.5 + d.detection_confidence / 2, 0.5, 1.0));
        faces.push_back({platformBoxFromLandmarkBox(box), confidence});
    }
    return faces;
}

namespace {

// The HOG detector finds faces from 80 px up and best near that size: the crop around a face
// is scaled so the face is this wide.
constexpr double kLocalHogFaceSide = 90;
constexpr double kLocalHogCropSides = 2.2;  // the crop's side, in the guessed box's sides
constexpr double kLocalHogMinOverlap = 0.3;  // intersection over union with the guessed box
// The guess is close in size: the scan looks only for boxes from its window's side (80 px) up to
// this many of its pyramid's 5/6 steps larger, not for every size down to the crop's own.
constexpr unsigned long kLocalHogPyramidLevels = 3;

}  // namespace

struct ShapePredictorLandmarks::Impl {
    PrefetchingShapePredictor predictor;  // evaluation is const: safe from several threads
    std::unique_ptr<NearFaceHogScan> hog;
    // Each adds the upright rect it reads to `read`.
    FacePoints68 predict(UprightImage& image, const cv::Rect2d& landmarkBox, std::vector<cv::Rect>& read) const;
    std::optional<cv::Rect2d> hogBoxNear(UprightImage& image, const cv::Rect2d& landmarkBox, std::vector<cv::Rect>& read);
};

ShapePredictorLandmarks::ShapePredictorLandmarks(const std::string& modelPath) : impl_(std::make_unique<Impl>()) {
    // Reading the model (about 0.1 s) and setting up the HOG scan (up to 40 ms on a process's
    // first run, its filter banks) side by side.
    tbb::parallel_invoke(
        [&] {
            try {
                std::ifstream file(modelPath, std::ios::binary);
                if (!file) throw std::runtime_error("cannot open it");
                DlibSerialReader in(file);
                read(in, impl_->predictor);
            } catch (const std::exception& e) {
                throw EngineError("landmark model unreadable at " + modelPath + ": " + e.what());
            }
        },
        [&] { impl_->hog = std::make_unique<NearFaceHogScan>(kLocalHogPyramidLevels); });
    if (impl_->predictor.num_parts() != 68) throw EngineError("landmark model at " + modelPath + " is not a 68-point model");
}

ShapePredictorLandmarks::~ShapePredictorLandmarks() = default;

// The predictor reads a few hundred pixels near its box: the rows of a crop with half a box of
// margin on every side, read in place, give its answer without converting a pixel.
FacePoints68 ShapePredictorLandmarks::Impl::predict(UprightImage& image, const cv::Rect2d& box,
                                                     std::vector<cv::Rect>& read) const {
    const cv::Point2d margin(box.width / 2, box.height / 2);
    const cv::Rect inside = pixelsCovering(box.tl() - margin, box.br() + margin, image.size());
    read.push_back(inside);
    const UprightRows rows = image.rows(inside);
    const dlib::rectangle inCrop(toDlib(box - cv::Point2d(inside.tl())));
    const dlib::full_object_detection shape =
        rows.channels == 1   ? predictor(RowsImage<unsigned char>{&rows}, inCrop)
        : rows.channels == 3 ? predictor(RowsImage<dlib::bgr_pixel>{&rows}, inCrop)
                             : predictor(RowsImage<dlib::bgr_alpha_pixel>{&rows}, inCrop);
    FacePoints68 points;
    for (unsigned long i = 0; i < points.size(); ++i)
        points[i] = cv::Point2d(shape.part(i).x() + inside.x, shape.part(i).y() + inside.y);
    return points;
}

// The HOG detector's box for the face in `landmarkBox`, found on a crop around it scaled so
// the face is kLocalHogFaceSide wide; none when no box found there overlaps `landmarkBox`.
std::optional<cv::Rect2d> ShapePredictorLandmarks::Impl::hogBoxNear(UprightImage& image, const cv::Rect2d& box,
                                                                    std::vector<cv::Rect>& read) {
    const cv::Point2d centre = (box.tl() + box.br()) / 2;
    const cv::Point2d half(box.width * kLocalHogCropSides / 2, box.width * kLocalHogCropSides / 2);
    const cv::Rect crop = pixelsCovering(centre - half, centre + half, image.size());
    if (crop.width < 8 || crop.height < 8) return std::nullopt;
    read.push_back(crop);
    const double scale = kLocalHogFaceSide / box.width;
    const cv::Size scaledSize(std::max(1, int(std::lround(crop.width * scale))), std::max(1, int(std::lround(crop.height * scale))));
    cv::Mat scanned = image.region(crop, 1, scale < 1 ? scaledSize : cv::Size());
    if (scale > 1) cv::resize(cv::Mat(scanned), scanned, scaledSize, 0, 0, cv::INTER_LINEAR);
    const double sx = double(scanned.cols) / crop.width, sy = double(scanned.rows) / crop.height;
    std::optional<cv::Rect2d> best;
    double bestOverlap = kLocalHogMinOverlap;
    for (const dlib::rect_detection& d : hog->scan(scanned)) {
        const cv::Rect2d found = fromDlib(dlib::drectangle(d.rect));
        const cv::Rect2d inImage(found.x / sx + crop.x, found.y / sy + crop.y, found.width / sx, found.height / sy);
        const double shared = intersectionOverUnion(inImage, box);
        if (shared > bestOverlap) best = inImage, bestOverlap = shared;
    }
    return best;
}

FacePoints68 ShapePredictorLandmarks::landmarks(UprightImage& image, const cv::Rect2d& faceBox,
                                                std::vector<cv::Rect>& read) {
    // The predictor answers best on the HOG detector's box, on which it was trained. A first
    // answer on the box the face box implies gives a fitted guess at that box; the detector run
    // near the guess gives the box itself where it finds the face there, else the guess stands.
    const cv::Rect2d given = landmarkBoxFromPlatformBox(faceBox);
    const cv::Rect2d fitted = landmarkBoxFromFirstAnswer(impl_->predict(image, given, read), given);
    return impl_->predict(image, impl_->hogBoxNear(image, fitted, read).value_or(fitted), read);
}

FacePoints68 ShapePredictorLandmarks::landmarks(UprightImage& image, const cv::Rect2d& faceBox) {
    std::vector<cv::Rect> read;
    return landmarks(image, faceBox, read);
}

FacePoints68 ShapePredictorLandmarks::landmarksInLandmarkBox(UprightImage& image, const cv::Rect2d& landmarkBox) {
    std::vector<cv::Rect> read;
    return impl_->predict(image, landmarkBox, read);
}

namespace {

constexpr float kNoFaceThere = 0.1f;
constexpr float kFaceFound = 0.6f;  // least confidence of a track the detector just confirmed
constexpr double kLeastSizeRatio = 0.5;  // of a face found near a track to the track's box

double visibleShare(const cv::Rect2d& box, cv::Size picture) {
    return (box & cv::Rect2d(0, 0, picture.width, picture.height)).area() / box.area();
}

// The face found in the region around `box` (twice its size) whose centre lies near the box's
// and whose size is alike (half to twice the box's width: the detector need not look for smaller
// faces); none when there is no such face.
std::optional<DetectedFace> faceAround(UprightImage& image, const cv::Rect2d& box, FaceRectangleEngine& faces) {
    const cv::Rect search = cv::Rect(cv::Rect2d(box.x - box.width / 2, box.y - box.height / 2, box.width * 2, box.height * 2)) &
                            cv::Rect({}, image.size());
    if (search.empty()) return std::nullopt;
    UprightImage region(image.region(search, 3));
    const cv::Point2d centre = (box.tl() + box.br()) / 2;
    std::optional<DetectedFace> best;
    double bestDistance = 0.35 * std::min(box.width, box.height);
    for (DetectedFace face : faces.detectFaces(region, 3, kLeastSizeRatio * box.width)) {
        face.box += cv::Point2d(search.tl());
        const double distance = cv::norm((face.box.tl() + face.box.br()) / 2 - centre);
        const double sizeRatio = face.box.width / box.width;
        if (distance < bestDistance && sizeRatio > kLeastSizeRatio && sizeRatio < 1 / kLeastSizeRatio) {
            best = face;
            bestDistance = distance;
        }
    }
    return best;
}

class CorrelationTracker final : public ObjectTracker {
public:
    CorrelationTracker(UprightImage& image, const cv::Rect2d& box, std::shared_ptr<FaceRectangleEngine> faces)
        : faces_(std::move(faces)) {
        tracker_.start_track(dlibView(image.gray()), toDlib(box));
    }

    TrackStep update(UprightImage& image) override {
        const double psr = tracker_.update(dlibView(image.gray()));
        const cv::Rect2d box = fromDlib(tracker_.get_position());
        const auto reading = confidence_.next(psr, visibleShare(box, image.size()));
        if (reading.verdict != TrackerConfidence::Verdict::Doubtful) return {box, reading.confidence};
        const auto face = faceAround(image, box, *faces_);
        if (!face) return {box, kNoFaceThere};
        // Start over on the face: the box sits on it again and the PSR is fresh.
        tracker_.start_track(dlibView(image.gray()), toDlib(face->box));
        confidence_.restart();
        return {face->box, std::max(face->confidence, kFaceFound)};
    }

private:
    dlib::correlation_tracker tracker_;
    TrackerConfidence confidence_;
    std::shared_ptr<FaceRectangleEngine> faces_;
};

}  // namespace

CorrelationTrackerEngine::CorrelationTrackerEngine(std::shared_ptr<FaceRectangleEngine> faces) : faces_(std::move(faces)) {}

std::unique_ptr<ObjectTracker> CorrelationTrackerEngine::startTracking(UprightImage& image, const cv::Rect2d& box) {
    if (box.width < 1 || box.height < 1) throw EngineError("cannot track an empty box");
    return std::make_unique<CorrelationTracker>(image, box, faces_);
}

}  // namespace vn
