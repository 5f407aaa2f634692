#include <gmock/gmock.h>

#include "CoreImageTestSupport.h"

#include <cmath>

#include "Metal/MTLDevice.h"
#include "Metal/PixelAccess.h"

RGBA Picture::at(std::int64_t x, std::int64_t y) const {
    const float* p = pixels.data() + ((y - rect.y0) * rect.width() + (x - rect.x0)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Picture makePicture(const PixelRect& rect, const std::function<RGBA(std::int64_t, std::int64_t)>& pixel) {
    Picture picture{rect, std::vector<float>(std::size_t(rect.area()) * 4)};
    float* p = picture.pixels.data();
    for (std::int64_t y = rect.y0; y < rect.y1; ++y)
        for (std::int64_t x = rect.x0; x < rect.x1; ++x, p += 4) {
            const RGBA v = pixel(x, y);
            std::copy(v.begin(), v.end(), p);
        }
    return picture;
}

std::shared_ptr<MTLTexture> textureOf(const Picture& picture, MTLPixelFormat format) {
    auto descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
        format, std::size_t(picture.rect.width()), std::size_t(picture.rect.height()), false);
    auto texture = MTLCreateSystemDefaultDevice()->newTextureWithDescriptor(descriptor);
    for (std::int64_t y = 0; y < picture.rect.height(); ++y)
        for (std::int64_t x = 0; x < picture.rect.width(); ++x) {
            const RGBA v = picture.at(picture.rect.x0 + x, picture.rect.y0 + y);
            vxStorePixel(texture->rowBytes(std::size_t(y)) + std::size_t(x) * texture->bytesPerPixel(), format,
                         {v[0], v[1], v[2], v[3]});
        }
    return texture;
}

std::shared_ptr<CIImage> imageOf(const Picture& picture) {
    auto image = CIImage::imageWithMTLTexture(textureOf(picture), {});
    return image->imageByApplyingTransform(CGAffineTransformMakeTranslation(double(picture.rect.x0), double(picture.rect.y0)));
}

Picture render(const std::shared_ptr<CIImage>& image, const PixelRect& rect) {
    Picture picture{rect, std::vector<float>(std::size_t(rect.area()) * 4, -1.0f)};
    CIContext::context()->render(image, picture.pixels.data(), std::size_t(rect.width()) * 16, toCGRect(rect),
                                 kCIFormatRGBAf, CGColorSpaceCreateDeviceRGB());
    return picture;
}

Picture readTexture(const MTLTexture& texture) {
    const PixelRect rect{0, 0, std::int64_t(texture.width()), std::int64_t(texture.height())};
    return makePicture(rect, [&](std::int64_t x, std::int64_t y) {
        const VXFloat4 v = vxLoadPixel(texture.rowBytes(std::size_t(y)) + std::size_t(x) * texture.bytesPerPixel(),
                                       texture.pixelFormat());
        return RGBA{v.r, v.g, v.b, v.a};
    });
}

std::shared_ptr<CIImage> outputOf(const std::string& filterName, const CIDictionary& inputs) {
    auto filter = CIFilter::filterWithName(filterName, inputs);
    return filter ? filter->outputImage() : nullptr;
}

Difference largestDifference(const Picture& a, const Picture& b) {
    Difference worst;
    for (std::int64_t y = a.rect.y0; y < a.rect.y1; ++y)
        for (std::int64_t x = a.rect.x0; x < a.rect.x1; ++x) {
            const RGBA p = a.at(x, y), q = b.at(x, y);
            for (int c = 0; c < 4; ++c) {
                const float d = std::isnan(p[c]) != std::isnan(q[c]) ? INFINITY : std::fabs(p[c] - q[c]);
                if (d > worst.value) worst = {d, x, y};
            }
        }
    return worst;
}
