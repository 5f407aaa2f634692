// The engine's pixel layouts for the platform's texture formats and surface codes, and pixel
// stores over textures and surfaces (which must outlive the store).
#pragma once

#include <optional>

#include "CoreImage/engine/PixelStore.h"
#include "IOSurface/IOSurface.h"
#include "Metal/MTLTypes.h"

class MTLTexture;

std::optional<PixelLayout> pixelLayoutOfTextureFormat(MTLPixelFormat format);
std::optional<PixelLayout> pixelLayoutOfSurfaceFormat(OSType format);

// Nothing for a format the engine does not read and write.
std::optional<PixelStore> pixelStoreOf(const MTLTexture& texture);
std::optional<PixelStore> pixelStoreOf(const IOSurface& surface);
