#include "Vision/engine/NearFaceHogScan.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <dlib/opencv/cv_image.h>
#include <tbb/parallel_for.h>

#include "Vision/engine/FrontalFaceDetector.h"

namespace vn {
namespace {

using Scanner = dlib::frontal_face_detector::image_scanner_type;

std::unique_ptr<Scanner> scannerOf(const dlib::frontal_face_detector& detector, unsigned long levels) {
    auto scanner = std::make_unique<Scanner>();
    scanner->copy_configuration(detector.get_scanner());
    scanner->set_max_pyramid_levels(levels);
    return scanner;
}

}  // namespace

NearFaceHogScan::NearFaceHogScan(unsigned long pyramidLevels)
    : NearFaceHogScan(frontalFaceDetector(), pyramidLevels) {}

NearFaceHogScan::NearFaceHogScan(const dlib::frontal_face_detector& detector, unsigned long pyramidLevels)
    : configured_(scannerOf(detector, pyramidLevels)),
      overlaps_(detector.get_overlap_tester()),
      scanners_([configured = configured_] {
          auto scanner = std::make_unique<Scanner>();
          scanner->copy_configuration(*configured);
          return scanner;
      }) {
    for (unsigned long i = 0; i < detector.num_detectors(); ++i) {
        const auto& weights = detector.get_w(i);
        // The weights' last element is the filter's threshold.
        filters_.push_back({configured_->build_fhog_filterbank(weights), weights(long(configured_->get_num_dimensions()))});
    }
}

std::vector<dlib::rect_detection> NearFaceHogScan::scan(const cv::Mat& gray) {
    return scanners_.use([&](Scanner& scanner) {
        scanner.load(dlib::cv_image<unsigned char>(gray));
        std::vector<std::vector<std::pair<double, dlib::rectangle>>> found(filters_.size());
        tbb::parallel_for(std::size_t{0}, filters_.size(),
                          [&](std::size_t i) { scanner.detect(filters_[i].bank, found[i], filters_[i].threshold); });

        std::vector<dlib::rect_detection> all;
        for (std::size_t i = 0; i < found.size(); ++i)
            for (const auto& [score, rect] : found[i]) all.push_back({score - filters_[i].threshold, i, rect});
        std::sort(all.rbegin(), all.rend());
        std::vector<dlib::rect_detection> kept;
        for (const dlib::rect_detection& d : all)
            if (std::none_of(kept.begin(), kept.end(), [&](const dlib::rect_detection& k) { return overlaps_(k.rect, d.rect); }))
                kept.push_back(d);
        return kept;
    });
}

}  // namespace vn
