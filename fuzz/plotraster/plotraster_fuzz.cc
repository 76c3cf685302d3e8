// Feeds arbitrary bytes to the ReGIS dispatcher as an input file. Every
// write must stay on the canvas (the sanitizers watch that) and no fill may
// leave its marker colour behind.
#include <cstdint>
#include <cstdlib>

#include "plotter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  plotraster::Plotter p;
  if (!p.ok()) return 0;
  plotraster::LineFeeder feeder(p);
  feeder.buffer(reinterpret_cast<const char *>(data), size);
  for (int y = 0; y < plotraster::kHeight; y++)
    for (int x = 0; x < plotraster::kWidth; x++)
      if (p.pixel(x, y) == 0) abort();
  return 0;
}
