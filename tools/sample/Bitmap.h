// Small valid pictures for the sample photos and laboratory logos.
#pragma once

#include "catalogue/Value.h"

namespace kalimo::sample {

// A 24-bit uncompressed BMP file of width x height pixels holding a diagonal
// gradient whose colours depend on `seed`, so that every seed gives other bytes.
Bytes MakeGradientBitmap(int width, int height, int seed);

}  // namespace kalimo::sample
