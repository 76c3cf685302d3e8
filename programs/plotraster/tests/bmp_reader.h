// Test helpers: read a BMP back with SDL2, render ReGIS text in-process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plotter.h"

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // ARGB
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  bool loaded() const { return w > 0; }
};

// Loads a BMP file and converts it to 32-bit ARGB; empty image on failure.
Image load_bmp(const std::string &path);

// A path in the test's scratch directory.
std::string scratch_path(const std::string &name);

// Feeds `regis` (lines split at "\n") to `p`, saves it and reads it back.
Image render_with(plotraster::Plotter &p, const std::string &regis);
Image render(const std::string &regis);

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
