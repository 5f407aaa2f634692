// A colour of Core Image: red, green, blue and alpha, not premultiplied, in device RGB.
#pragma once

#include <array>

struct CIColor {
    double red = 0, green = 0, blue = 0, alpha = 1;

    CIColor() = default;
    // initWithRed:green:blue:alpha:
    CIColor(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
    // colorWithRed:green:blue: — opaque.
    static CIColor colorWithRed(double r, double g, double b) { return {r, g, b, 1}; }
    static CIColor blackColor() { return {0, 0, 0, 1}; }

    // The colour as the engine stores pixels: premultiplied float RGBA.
    std::array<float, 4> premultiplied() const {
        return {float(red * alpha), float(green * alpha), float(blue * alpha), float(alpha)};
    }
    bool operator==(const CIColor&) const = default;
};
