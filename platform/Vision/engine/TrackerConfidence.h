// Turns the correlation tracker's peak-to-sidelobe ratio (PSR) into a 0-1 confidence. The PSR
// runs about 20-27 right after the start, 8-15 while tracking well and 2.5-5 after a cut, and
// it never reports a lost target itself (NaN once the box leaves the image). So the confidence
// is the lower of an absolute score, (PSR - 5) / 5, and, from the 12th update on, a score of the
// drop against the track's running average, (PSR / average - 0.4) / 0.4; both clamped to 0-1,
// NaN gives 0. A cut, an occlusion or a face leaving the frame falls to 0.3 or below within a
// frame or two.
#pragma once

namespace vn {

class TrackerConfidence {
public:
    float next(double psr);

private:
    static constexpr double kAlpha = 0.2;
    static constexpr int kRelativeFrom = 12;
    double average_ = 0;
    int updates_ = 0;
};

}  // namespace vn
