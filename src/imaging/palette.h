// The fixed 256-colour Plan 9 palette and Floyd-Steinberg error diffusion onto it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/image.h"

namespace imaging {

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// The Plan 9 colour map: index 0 is black, 255 white.
const Palette& Plan9Palette();

// Index of the palette colour nearest to (r, g, b) in squared RGB distance.
int NearestPlan9(int r, int g, int b);

// One palette index per pixel, rows top to bottom. Colours are multiplied by their opacity
// first (GIF output has no partial transparency), then reduced with Floyd-Steinberg error
// diffusion.
std::vector<uint8_t> DitherPlan9(const Image& image);

}  // namespace imaging
