// contact_sheet: lays BMP pictures out side by side, each shrunk by a whole
// factor with a box filter, into one BMP, so that many renderings can be
// seen at a glance.
//   contact_sheet OUT.bmp COLUMNS FACTOR IN.bmp...
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Gives every picture a cell of the same size, 800 by 480 source pixels divided by the factor, and
// fills the cells row by row in argument order on a grey sheet. Pictures are loaded, averaged down
// and freed one at a time; the first that cannot be read ends the run before anything is written.
int main(int argc, char **argv) {
  if (argc < 5) {
    fputs("contact_sheet OUT.bmp COLUMNS FACTOR IN.bmp...\n", stderr);
    return 2;
  }
  const int cols = atoi(argv[2]), k = atoi(argv[3]);
  const int n = argc - 4;
  if (cols < 1 || k < 1) return 2;
  constexpr int kGap = 6, kTileW = 800, kTileH = 480;
  const int tw = kTileW / k, th = kTileH / k;
  // Rounded up, so 7 pictures in 3 columns get (7 + 2) / 3 = 3 rows.
  const int rows = (n + cols - 1) / cols;
  const int w = cols * tw + (cols + 1) * kGap, h = rows * th + (rows + 1) * kGap;
  SDL_Surface *sheet = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!sheet) return 1;
  SDL_FillRect(sheet, nullptr, 0xFF606060);
  for (int i = 0; i < n; i++) {
    SDL_Surface *raw = SDL_LoadBMP(argv[4 + i]);
    SDL_Surface *img = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    if (!img) {
      fprintf(stderr, "contact_sheet: cannot read %s: %s\n", argv[4 + i], SDL_GetError());
      SDL_FreeSurface(sheet);
      return 1;
    }
    const int ox = kGap + (i % cols) * (tw + kGap), oy = kGap + (i / cols) * (th + kGap);
    for (int y = 0; y < th; y++)
      for (int x = 0; x < tw; x++) {
        unsigned sum[3] = {0, 0, 0}, count = 0;
        for (int dy = 0; dy < k; dy++)
          for (int dx = 0; dx < k; dx++) {
            int sx = x * k + dx, sy = y * k + dy;
            // Samples beyond the picture stay out of the average, so its right and bottom edges do
            // not darken.
            if (sx >= img->w || sy >= img->h) continue;
            Uint32 p = static_cast<Uint32 *>(img->pixels)[sy * (img->pitch / 4) + sx];
            sum[0] += p >> 16 & 0xFF, sum[1] += p >> 8 & 0xFF, sum[2] += p & 0xFF;
            count++;
          }
        // A box wholly outside the picture keeps the grey, and the division below never sees zero.
        if (!count) continue;
        Uint32 v = 0xFF000000u | (sum[0] / count) << 16 | (sum[1] / count) << 8 | sum[2] / count;
        static_cast<Uint32 *>(sheet->pixels)[(oy + y) * (sheet->pitch / 4) + ox + x] = v;
      }
    SDL_FreeSurface(img);
  }
  int rc = SDL_SaveBMP(sheet, argv[1]) == 0 ? 0 : 1;
  if (rc) fprintf(stderr, "contact_sheet: cannot write %s: %s\n", argv[1], SDL_GetError());
  SDL_FreeSurface(sheet);
  return rc;
}
