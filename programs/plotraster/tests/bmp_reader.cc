/*
 * Runs ReGIS text through a Plotter, saves the canvas to a uniquely named scratch file and decodes
 * that file again, so tests see the pixels that were really written out. A failed save or load
 * gives an Image of zero width.
 */
#include "bmp_reader.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

Image load_bmp(const std::string &path) {
  Image img;
  SDL_Surface *s = SDL_LoadBMP(path.c_str());
  if (!s) return img;
  SDL_Surface *c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!c) return img;
  img.w = c->w;
  img.h = c->h;
  img.px.resize(static_cast<size_t>(c->w) * c->h);
  // Rows are copied singly because a surface's pitch may exceed w * 4 bytes.
  for (int y = 0; y < c->h; y++)
    memcpy(&img.px[static_cast<size_t>(y) * c->w], static_cast<char *>(c->pixels) + y * c->pitch,
           static_cast<size_t>(c->w) * 4);
  SDL_FreeSurface(c);
  return img;
}

std::string scratch_path(const std::string &name) {
  // Counter and process id together keep names distinct across calls and parallel test processes.
  static std::atomic<int> seq{0};
  const char *tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/plotraster_test_" + std::to_string(getpid()) +
         "_" + std::to_string(seq++) + "_" + name;
}

Image render_with(plotraster::Plotter &p, const std::string &regis) {
  plotraster::LineFeeder feeder(p);
  feeder.buffer(regis.data(), regis.size());
  std::string out = scratch_path("out.bmp");
  if (!p.save_bmp(out.c_str())) return Image{};
  Image img = load_bmp(out);
  unlink(out.c_str());
  return img;
}

Image render(const std::string &regis) {
  plotraster::Plotter p;
  return render_with(p, regis);
}
