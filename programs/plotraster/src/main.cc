// plotraster: renders a ReGIS text file into an 800 x 480 BMP file.
#include <cstdio>

#include "plotter.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("plotraster [src: regis text file] [dst: bitmap file]\n", stderr);
    fputs(" (Environment variables) REGIS_FONT=[font path]\n", stderr);
    return -1;
  }
  FILE *in = fopen(argv[1], "rb");
  if (!in) return -1;
  plotraster::Plotter plotter;
  if (!plotter.ok()) {
    fclose(in);
    return -1;
  }
  plotraster::LineFeeder feeder(plotter);
  bool read_ok = feeder.stream(in);
  fclose(in);
  if (!read_ok) return -1;
  return plotter.save_bmp(argv[2]) ? 0 : -1;
}
