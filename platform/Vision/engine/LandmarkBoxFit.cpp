#include "Vision/engine/LandmarkBoxFit.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

struct Frame {
    cv::Point2d centre;
    double side;
};

// The points' extent: its centre and the mean of its width and height.
Frame extentFrame(const FacePoints68& points) {
    cv::Point2d low = points[0], high = points[0];
    for (const cv::Point2d& p : points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return {(low + high) / 2, ((high.x - low.x) + (high.y - low.y)) / 2};
}

struct Group {
    int first, last;
};
// Jaw in four quarters around the chin, brows, eyes, nose crest, nose base, mouth.
constexpr Group kGroups[] = {{0, 3},   {4, 7},   {8, 8},   {9, 12},  {13, 16}, {17, 21},
                             {22, 26}, {36, 41}, {42, 47}, {27, 30}, {31, 35}, {48, 59}};

// Fitted on 795 faces of the HELEN training photographs (those the HOG detector finds), from
// first answers on the network's boxes; one row an input, columns centre x, centre y, log side.
constexpr double kFit[kLandmarkBoxInputs][3] = {
#include "Vision/engine/LandmarkBoxFitTable.inc"
};

cv::Point2d inFrame(const cv::Point2d& p, const Frame& f) { return (p - f.centre) / f.side; }

}  // namespace

LandmarkBoxInputs landmarkBoxInputs(const FacePoints68& points, const cv::Rect2d& givenBox) {
    const Frame frame = extentFrame(points);
    LandmarkBoxInputs in{};
    std::size_t n = 0;
    for (const Group& g : kGroups) {
        cv::Point2d sum;
        for (int i = g.first; i <= g.last; ++i) sum += points[std::size_t(i)];
        const cv::Point2d mean = inFrame(sum / double(g.last - g.first + 1), frame);
        in[n++] = mean.x;
        in[n++] = mean.y;
    }
    const cv::Point2d given = inFrame((givenBox.tl() + givenBox.br()) / 2, frame);
    in[n++] = given.x;
    in[n++] = given.y;
    in[n++] = std::log(givenBox.height / frame.side);
    in[n++] = 1;
    return in;
}

LandmarkBoxOutputs landmarkBoxOutputs(const FacePoints68& points, const cv::Rect2d& landmarkBox) {
    const Frame frame = extentFrame(points);
    const cv::Point2d centre = inFrame((landmarkBox.tl() + landmarkBox.br()) / 2, frame);
    return {centre.x, centre.y, std::log(landmarkBox.height / frame.side)};
}

cv::Rect2d landmarkBoxFromFirstAnswer(const FacePoints68& points, const cv::Rect2d& givenBox) {
    const LandmarkBoxInputs in = landmarkBoxInputs(points, givenBox);
    LandmarkBoxOutputs out{};
    for (std::size_t k = 0; k < out.size(); ++k)
        for (std::size_t i = 0; i < in.size(); ++i) out[k] += kFit[i][k] * in[i];
    const Frame frame = extentFrame(points);
    const cv::Point2d centre = frame.centre + cv::Point2d(out[0], out[1]) * frame.side;
    const double side = std::exp(out[2]) * frame.side;
    return {centre.x - side / 2, centre.y - side / 2, side, side};
}

}  // namespace vn
