// Text output: the font file, opened lazily at the current size, and the
// blended rendering of a string at the current position.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstdlib>

#include "plotter.h"

namespace plotraster {

namespace {

constexpr const char *kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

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

}  // namespace

std::string default_font_path() {
  const char *env = getenv("REGIS_FONT");
  if (env && *env) return env;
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

void Plotter::draw_text(const std::string &s) {
  if (text_disabled_) return;
  if (!font_) {
    if (!font_path_chosen_) {
      font_path_ = default_font_path();
      font_path_chosen_ = true;
    }
    if (!ttf_started_) ttf_started_ = TTF_Init() == 0;
    if (ttf_started_) font_ = TTF_OpenFont(font_path_.c_str(), font_size_);
    if (!font_) {
      fprintf(stderr, "Not found %s.\n", font_path_.c_str());
      text_disabled_ = true;
      return;
    }
    TTF_SetFontHinting(font_, TTF_HINTING_MONO);
  }
  if (s.empty()) return;
  int w = 0, h = 0;
  // Strings entirely right of or below the canvas are only measured.
  if (x_ < kWidth && y_ < kHeight) {
    SDL_Color color{static_cast<Uint8>(writing_ >> 16), static_cast<Uint8>(writing_ >> 8),
                    static_cast<Uint8>(writing_), static_cast<Uint8>(writing_ >> 24)};
    SDL_Surface *img = TTF_RenderUTF8_Blended(font_, s.c_str(), color);
    if (img) {
      w = img->w;
      h = img->h;
      // Blit only when the image meets the canvas, so the blitter's own int
      // arithmetic never sees far-away positions.
      if (int64_t(x_) + w > 0 && int64_t(y_) + h > 0) {
        SDL_Rect dst{x_, y_, w, h};
        SDL_BlitSurface(img, nullptr, canvas_, &dst);
      }
      SDL_FreeSurface(img);
    } else if (TTF_SizeUTF8(font_, s.c_str(), &w, &h) != 0) {
      w = 0;
    }
  } else if (TTF_SizeUTF8(font_, s.c_str(), &w, &h) != 0) {
    w = 0;
  }
  int64_t nx = int64_t(x_) + w;
  x_ = nx > INT_MAX ? INT_MAX : static_cast<int>(nx);
}

}  // namespace plotraster
