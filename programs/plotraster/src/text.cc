// Text output: the font file, opened lazily at the current size, and the
// blended rendering of strings at the current position. A string is
// rendered in pieces of bounded width, and only the pieces that meet the
// canvas are rendered at all, so its length costs no more than measuring it.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "plotter.h"
#include "scan.h"

namespace plotraster {

namespace {

constexpr const char *kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Widest piece of a string rendered at once, in pixels.
constexpr int kPieceWidth = 1024;

// fontconfig's best scalable match for "sans-serif".
std::string match_sans_serif() {
  std::string path;
  FcConfig *config = FcInitLoadConfigAndFonts();
  if (!config) return path;
  FcPattern *pat = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif"));
  if (pat) {
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern *match = FcFontMatch(config, pat, &result);
    if (match) {
      FcChar8 *file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        path = reinterpret_cast<const char *>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  FcConfigDestroy(config);
  return path;
}

// Bytes taken by the first `chars` UTF-8 characters of s[0, n).
size_t utf8_prefix(const char *s, size_t n, int chars) {
  size_t i = 0;
  for (int c = 0; c < chars && i < n; c++) {
    i++;
    while (i < n && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) i++;
  }
  return i;
}

}  // namespace

std::string system_font_path() {
#ifdef _WIN32
  return "c:\\Windows\\Fonts\\arial.ttf";
#else
  // The system lookup is the same for every plotter of the process.
  static const std::string system_font = [] {
    std::string p = match_sans_serif();
    return p.empty() ? std::string(kFallbackFont) : p;
  }();
  return system_font;
#endif
}

std::string default_font_path() {
  const char *env = getenv("REGIS_FONT");
  if (env && *env) return env;
  return system_font_path();
}

// A string of the text command: control characters move the position
// (CR back to where the string began, LF to the start of the next line, BS
// and HT one cell back and forward); other control characters are not drawn.
void Plotter::draw_text(const std::string &s) {
  if (text_disabled_) return;
  if (!font_) {
    if (!font_path_chosen_) {
      font_path_ = default_font_path();
      font_path_chosen_ = true;
    }
    if (!ttf_started_) ttf_started_ = TTF_Init() == 0;
    if (ttf_started_) font_ = TTF_OpenFont(font_path_.c_str(), font_size_);
    if (!font_ && ttf_started_) {
      std::string fallback = system_font_path();
      if (fallback != font_path_) {
        warn("cannot open the font " + font_path_ + " (REGIS_FONT): " + TTF_GetError() +
             "; using " + fallback);
        font_path_ = fallback;
        font_ = TTF_OpenFont(font_path_.c_str(), font_size_);
      }
    }
    if (!font_) {
      fprintf(stderr, "Not found %s.\n", font_path_.c_str());
      text_disabled_ = true;
      return;
    }
    TTF_SetFontHinting(font_, TTF_HINTING_MONO);
  }
  const int start_x = x_;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && s[j] != 0x7F) j++;
    if (j > i) draw_text_run(s.data() + i, j - i);
    if (j == s.size()) break;
    switch (s[j]) {
      case '\r':
        x_ = start_x;
        break;
      case '\n':
        x_ = start_x;
        y_ = static_cast<int>(clamp_int_add(y_, cell_h_));
        break;
      case '\b':
        x_ = static_cast<int>(clamp_int_add(x_, -int64_t(cell_w_)));
        break;
      case '\t':
        x_ = static_cast<int>(clamp_int_add(x_, cell_w_));
        break;
      default:
        break;
    }
    i = j + 1;
  }
}

// One run of printable text at the current position; x advances by its
// rendered width.
void Plotter::draw_text_run(const char *s, size_t n) {
  std::string piece;
  int64_t sx = to_sx(x_), sy = to_sy(y_);
  int64_t advance = 0;
  const int height = TTF_FontHeight(font_);
  const bool rows_visible = sy < kHeight && sy + height > 0;
  SDL_Color color{static_cast<Uint8>(writing_ >> 16), static_cast<Uint8>(writing_ >> 8),
                  static_cast<Uint8>(writing_), static_cast<Uint8>(writing_ >> 24)};
  size_t i = 0;
  while (i < n) {
    int64_t cx = sx + advance;
    if (!rows_visible || cx >= kWidth) {
      // Nothing more can reach the canvas: measure the rest.
      piece.assign(s + i, n - i);
      int w = 0, h = 0;
      if (TTF_SizeUTF8(font_, piece.c_str(), &w, &h) == 0) advance += w;
      break;
    }
    piece.assign(s + i, std::min<size_t>(n - i, 4096));
    int extent = 0, count = 0;
    if (TTF_MeasureUTF8(font_, piece.c_str(), kPieceWidth, &extent, &count) != 0) break;
    size_t bytes = utf8_prefix(piece.data(), piece.size(), std::max(count, 1));
    piece.resize(bytes);
    int w = 0, h = 0;
    if (cx + kPieceWidth * 2 > 0) {
      SDL_Surface *img = TTF_RenderUTF8_Blended(font_, piece.c_str(), color);
      if (img) {
        w = img->w;
        // Blit only when the image meets the canvas, so the blitter's own
        // int arithmetic never sees far-away positions.
        if (cx + w > 0 && cx < kWidth) {
          SDL_Rect dst{static_cast<int>(cx), static_cast<int>(sy), w, img->h};
          SDL_BlitSurface(img, nullptr, canvas_, &dst);
        }
        SDL_FreeSurface(img);
      } else if (TTF_SizeUTF8(font_, piece.c_str(), &w, &h) != 0) {
        w = 0;
      }
    } else if (TTF_SizeUTF8(font_, piece.c_str(), &w, &h) != 0) {
      w = 0;
    }
    advance += w;
    i += bytes;
  }
  int64_t user = identity_ ? advance : static_cast<int64_t>(advance / std::abs(kx_));
  x_ = static_cast<int>(clamp_int_add(x_, user));
}

}  // namespace plotraster
