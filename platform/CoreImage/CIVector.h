// A vector of Core Image: up to four doubles (points, offsets); components past count() read 0.
#pragma once

#include <array>
#include <cstddef>

class CIVector {
public:
    CIVector() = default;
    // initWithX:Y:
    CIVector(double x, double y) : values_{x, y, 0, 0}, count_(2) {}
    CIVector(double x, double y, double z, double w) : values_{x, y, z, w}, count_(4) {}

    double X() const { return values_[0]; }
    double Y() const { return values_[1]; }
    double Z() const { return values_[2]; }
    double W() const { return values_[3]; }
    std::size_t count() const { return count_; }
    bool operator==(const CIVector&) const = default;

private:
    std::array<double, 4> values_{};
    std::size_t count_ = 0;
};
