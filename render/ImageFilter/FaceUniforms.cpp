// The uniform builders of the eye and jaw passes: one face's landmark points and the render's
// parameter values into the kernels' 40-byte argument.
#include <cmath>

#include "render/ImageFilter/MetalImageFilter.h"

namespace {

constexpr std::size_t kFacePoints = 76;

double distance(const CGPoint& a, const CGPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

UniformFloat2 float2(const CGPoint& p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

}  // namespace

EnlargeEyesUniform MetalImageFilter::makeEnlargeEyesUniform(const LandmarkPointList& points,
                                                            const FxMyParaameter_toMetal& record) {
    EnlargeEyesUniform uniform;
    uniform.intensity = static_cast<float>(record.xr_face_eye);
    if (points.size() != kFacePoints) return uniform;
    const double r = record.xr_face_eye_radius;
    uniform.radius = {static_cast<float>(r * distance(points[46], points[14]) * 0.5),
                      static_cast<float>(r * distance(points[46], points[20]) * 0.5)};
    uniform.leftEyeCenterPosition = float2(points[6]);
    uniform.rightEyeCenterPosition = float2(points[13]);
    return uniform;
}

EnlargeEyesUniform MetalImageFilter::makeSlimFaceUniform(const LandmarkPointList& points, bool side,
                                                         const FxMyParaameter_toMetal& record) {
    EnlargeEyesUniform uniform;
    uniform.intensity = static_cast<float>(record.xr_face_jaw);
    if (points.size() != kFacePoints) return uniform;
    const CGPoint& q = side ? points[71] : points[63];
    uniform.radius = {static_cast<float>(distance(q, points[30]) * record.xr_face_jaw_radius), 0.0f};
    uniform.leftEyeCenterPosition = float2(q);
    uniform.corePosition = float2(points[30]);
    return uniform;
}
