// dlib's frontal HOG face detector near a guessed face: only the few pyramid sizes next to the
// guess's, and its five filters (one per view of the face) run side by side over one feature
// pyramid instead of one after another. It finds what dlib's detector with the same sizes finds,
// with the same confidences, in the same order.
#pragma once

#include <memory>
#include <vector>

#include <dlib/image_processing/frontal_face_detector.h>
#include <opencv2/core/mat.hpp>

#include "Vision/engine/ScratchPool.h"

namespace vn {

class NearFaceHogScan {
public:
    explicit NearFaceHogScan(unsigned long pyramidLevels);

    // The faces in the 8-bit grey picture, with the detector's margin as confidence (0 at its
    // threshold), strongest first, none overlapping another as the detector judges overlap.
    std::vector<dlib::rect_detection> scan(const cv::Mat& gray);

private:
    using Scanner = dlib::frontal_face_detector::image_scanner_type;
    NearFaceHogScan(const dlib::frontal_face_detector& detector, unsigned long pyramidLevels);

    struct Filter {
        Scanner::fhog_filterbank bank;
        double threshold;
    };

    std::shared_ptr<const Scanner> configured_;  // the sizes to scan; each borrowed scanner copies them
    std::vector<Filter> filters_;
    dlib::test_box_overlap overlaps_;
    ScratchPool<Scanner> scanners_;  // each holds the feature pyramid of the picture it scans
};

}  // namespace vn
