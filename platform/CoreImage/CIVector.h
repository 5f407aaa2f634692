// A vector of Core Image; the filters here take points, so vectors have two components.
#pragma once

class CIVector {
public:
    CIVector() = default;
    // initWithX:Y:
    CIVector(double x, double y) : x_(x), y_(y) {}

    double X() const { return x_; }
    double Y() const { return y_; }
    bool operator==(const CIVector&) const = default;

private:
    double x_ = 0, y_ = 0;
};
