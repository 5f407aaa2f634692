// Renders a recipe's pixels over a rectangle into a pixel store: store pixel (i, j) receives
// recipe pixel (rect.x0 + i, rect.y0 + j); the rectangle is clipped to the store's size.
#pragma once

#include "CoreImage/engine/PixelStore.h"
#include "CoreImage/engine/RecipeNode.h"

void renderToStore(const RecipeNodePtr& recipe, const PixelRect& rect, const PixelStore& store);
