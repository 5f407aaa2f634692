/*
 * Runs the face network on one letterboxed picture and turns its two output layers into scored
 * boxes. The constructor builds the ONNX session and both anchor grids once. candidates writes the
 * picture into a per-thread buffer in the layout chosen at construction, runs the session, finds
 * the score and regressor tensors by their shapes, and decodes each anchor scoring at least
 * minScore into a box in the picture's pixels, with the letterbox offset taken off. The static
 * inputScale and inputSize tell callers how to shrink a region so that its longer side is 256.
 */
#include "Vision/engine/BlazeFaceNetwork.h"

#include <algorithm>
#include <cmath>

#include "Vision/engine/OnnxSession.h"

namespace vn {
namespace {

// Anchors of the two output layers: a 16x16 grid with 2 anchors a cell (stride 16), then an 8x8
// grid with 6 anchors a cell (stride 32); unit-size anchors centred in their cells, row by row.
struct Anchor {
    float cx, cy;
};

// Yields grid*grid*perCell anchors in output order: 16*16*2 = 512 and 8*8*6 = 384, the row counts
// the output matching below expects. A cell's anchors share one centre: cell (0,0) of the 16 grid
// gives (0.03125, 0.03125) twice.
std::vector<Anchor> layerAnchors(int grid, int perCell) {
    std::vector<Anchor> anchors;
    anchors.reserve(static_cast<std::size_t>(grid * grid * perCell));
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x)
            for (int k = 0; k < perCell; ++k) anchors.push_back({(x + 0.5f) / grid, (y + 0.5f) / grid});
    return anchors;
}

constexpr std::size_t kPlane = std::size_t(BlazeFaceNetwork::kInputSize) * BlazeFaceNetwork::kInputSize;
constexpr std::size_t kInputValues = 3 * kPlane;

// Letterboxes `bgr` into the network's input at `pad`: black around; RGB in [-1, 1], each
// colour kChannelStep from the one before, each pixel kPixelStep from the one before.
template <std::size_t kPixelStep, std::size_t kChannelStep>
void writeInput(const cv::Mat& bgr, cv::Point pad, float* input) {
    constexpr float kUnit = 1.0f / 127.5f;
    // -1 is what a 0 byte maps to (0/127.5 - 1), so the untouched padding reads as black; a 255
    // byte maps to 1.
    std::fill(input, input + kInputValues, -1.0f);
    for (int y = 0; y < bgr.rows; ++y) {
        const unsigned char* from = bgr.ptr<unsigned char>(y);
        // The pixel at (x + pad.x, y + pad.y): planar gives steps 1 and kPlane, so the channels
        // are whole planes; interleaved gives steps 3 and 1.
        float* r = input + (std::size_t(y + pad.y) * BlazeFaceNetwork::kInputSize + std::size_t(pad.x)) * kPixelStep;
        float* g = r + kChannelStep;
        float* b = g + kChannelStep;
        for (int x = 0; x < bgr.cols; ++x, from += 3, r += kPixelStep, g += kPixelStep, b += kPixelStep) {
            *r = from[2] * kUnit - 1.0f;
            *g = from[1] * kUnit - 1.0f;
            *b = from[0] * kUnit - 1.0f;
        }
    }
}

// The clamp keeps exp finite for extreme logits.
float sigmoid(float logit) { return 1.0f / (1.0f + std::exp(-std::clamp(logit, -100.0f, 100.0f))); }

}  // namespace

struct BlazeFaceNetwork::Impl {
    Impl(const std::string& runtimePath, const std::vector<unsigned char>& modelBytes, InputLayout layout)
        : session(runtimePath, modelBytes), layout(layout) {}
    OnnxSession session;
    const InputLayout layout;
    const std::vector<Anchor> anchors16 = layerAnchors(16, 2);
    const std::vector<Anchor> anchors8 = layerAnchors(8, 6);
};

BlazeFaceNetwork::BlazeFaceNetwork(const std::string& runtimePath, const std::vector<unsigned char>& modelBytes,
                                   InputLayout layout)
    : impl_(std::make_unique<Impl>(runtimePath, modelBytes, layout)) {}

BlazeFaceNetwork::~BlazeFaceNetwork() = default;

// A 1280x720 region gives 256/1280 = 0.2, and inputSize gives 256x144.
double BlazeFaceNetwork::inputScale(cv::Size region) { return double(kInputSize) / std::max(region.width, region.height); }

cv::Size BlazeFaceNetwork::inputSize(cv::Size region) {
    const double scale = inputScale(region);
    return {std::max(1, int(std::lround(region.width * scale))), std::max(1, int(std::lround(region.height * scale)))};
}

std::vector<DetectedFace> BlazeFaceNetwork::candidates(const cv::Mat& bgr, float minScore) const {
    if (bgr.empty()) return {};
    if (bgr.type() != CV_8UC3 || std::max(bgr.cols, bgr.rows) > kInputSize)
        throw EngineError("face model: input must be BGR of at most 256 pixels a side");
    // Centres the picture: 256x144 gives pad (0, 56), a 56-row bar above and below.
    const cv::Point pad((kInputSize - bgr.cols) / 2, (kInputSize - bgr.rows) / 2);
    const bool planar = impl_->layout == InputLayout::planar;
    // One buffer per thread, so calls running in parallel on one instance never write the same
    // input.
    thread_local std::vector<float> input(kInputValues);  // one input per thread, reused
    if (planar)
        writeInput<1, kPlane>(bgr, pad, input.data());
    else
        writeInput<3, 1>(bgr, pad, input.data());
    const std::vector<std::int64_t> shape = planar ? std::vector<std::int64_t>{1, 3, kInputSize, kInputSize}
                                                   : std::vector<std::int64_t>{1, kInputSize, kInputSize, 3};
    const std::vector<FloatTensor> outs = impl_->session.run(input.data(), shape);

    // Outputs by shape: scores (1 x n x 1) and regressors (1 x n x 16) for n = 512 and 384.
    const FloatTensor* scores[2] = {};
    const FloatTensor* boxes[2] = {};
    for (const FloatTensor& o : outs) {
        if (o.shape.size() != 3) continue;
        // Tensors whose row count is neither 512 nor 384, or whose width is neither 1 nor 16, are
        // ignored; if a kind is still missing after the loop, the check that follows throws.
        const int layer = o.shape[1] == 512 ? 0 : o.shape[1] == 384 ? 1 : -1;
        if (layer < 0 || (o.shape[2] != 1 && o.shape[2] != 16)) continue;
        (o.shape[2] == 1 ? scores : boxes)[layer] = &o;
    }
    if (!scores[0] || !scores[1] || !boxes[0] || !boxes[1]) throw EngineError("face model: unexpected outputs");

    std::vector<DetectedFace> found;
    const std::vector<Anchor>* anchors[2] = {&impl_->anchors16, &impl_->anchors8};
    for (int layer = 0; layer < 2; ++layer) {
        const float* s = scores[layer]->values.data();
        const float* r = boxes[layer]->values.data();
        for (std::size_t i = 0; i < anchors[layer]->size(); ++i) {
            const float score = sigmoid(s[i]);
            if (score < minScore) continue;
            const float* v = r + 16 * i;
            const Anchor& a = (*anchors[layer])[i];
            // The centre is the anchor's centre in input pixels shifted by the first two regressor
            // values; the next two are the width and height in input pixels. The other 12 values
            // are not read. Subtracting the pad moves the box into `bgr`'s pixels.
            const double cx = a.cx * kInputSize + v[0], cy = a.cy * kInputSize + v[1];
            const double w = v[2], h = v[3];
            found.push_back({cv::Rect2d(cx - w / 2 - pad.x, cy - h / 2 - pad.y, w, h), score});
        }
    }
    return found;
}

}  // namespace vn
