// plotraster's renderer: the ReGIS command dispatcher and the drawing
// primitives over an 800 x 480 ARGB canvas. The program, its tests, the
// benchmark and the fuzz target all drive it in-process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace plotraster {

constexpr int kWidth = 800;
constexpr int kHeight = 480;

enum class Command { none, circle, fill, position, screen, text, vector, writing };

class Plotter {
 public:
  Plotter();
  ~Plotter();
  Plotter(const Plotter &) = delete;
  Plotter &operator=(const Plotter &) = delete;

  // False when the canvas could not be created.
  bool ok() const { return canvas_ != nullptr; }

  // Runs the commands of one input line; `n` bytes, line end optional.
  void feed_line(const char *line, size_t n);

  // Writes the canvas as a BMP file; false when it cannot be written.
  bool save_bmp(const char *path) const;

  uint32_t pixel(int x, int y) const;
  int x() const { return x_; }
  int y() const { return y_; }
  Command command() const { return command_; }
  uint32_t writing_color() const { return writing_; }
  uint32_t background_color() const { return background_; }
  int font_size() const { return font_size_; }
  bool text_disabled() const { return text_disabled_; }

  // Circle rasterisation; `windowed` visits only the steps that can land on
  // the canvas (used for large radii, chosen automatically otherwise).
  void draw_circle(int64_t cx, int64_t cy, int64_t r, int windowed = -1);

 private:
  struct Cursor;
  struct Item {
    const char *b;
    const char *e;
  };
  static constexpr int kMaxItems = 9;
  static constexpr int kStackSize = 10;
  static constexpr int kMaxFillNesting = 16;

  void dispatch(const char *b, const char *e);
  size_t apply(Cursor &cur, const char *p);
  size_t do_position(Cursor &cur, const char *p);
  size_t do_vector(Cursor &cur, const char *p);
  size_t do_circle(Cursor &cur, const char *p);
  size_t do_fill(Cursor &cur, const char *p);
  size_t do_screen(Cursor &cur, const char *p);
  size_t do_writing(Cursor &cur, const char *p);
  size_t do_text(Cursor &cur, const char *p);

  size_t parse_coord(Cursor &cur, const char *p, int base_x, int base_y, int *ox, int *oy);
  size_t parse_options(const char *p, const char *e, Item *items, int *count);

  void put(int64_t x, int64_t y, uint32_t c);
  void mark_box(int x0, int y0, int x1, int y1);
  void draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  void fill_marked_region();
  void flood_to_marker(int sx, int sy);
  void clear(uint32_t c);
  void set_cell(int w, int h);
  void draw_text(const std::string &s);

  SDL_Surface *canvas_ = nullptr;
  uint32_t *pix_ = nullptr;

  int x_ = 0, y_ = 0;
  uint32_t writing_ = 0xFF000000u;
  uint32_t background_ = 0xFFFFFFFFu;
  Command command_ = Command::none;

  struct StackEntry {
    bool marker;
    int x, y;
  };
  StackEntry stack_[kStackSize];
  size_t depth_ = 0;
  bool centre_ = false;
  int fill_nesting_ = 0;

  // Box that holds every marker (0) pixel on the canvas; empty when x0 > x1.
  int zx0_ = kWidth, zy0_ = kHeight, zx1_ = -1, zy1_ = -1;
  struct Segment {
    int y, xl, xr, dy;
  };
  std::vector<Segment> flood_stack_;

  int cell_w_ = 9, cell_h_ = 20;
  int font_size_ = 13;
  TTF_Font *font_ = nullptr;
  bool ttf_started_ = false;
  bool text_disabled_ = false;
  std::string font_path_;
  bool font_path_chosen_ = false;
};

// The font file used for text: "REGIS_FONT" when set and not empty, else the
// system's sans-serif TrueType font (fontconfig), else DejaVu Sans.
std::string default_font_path();

// Splits input into lines, skipping the escape sequence that may precede the
// ReGIS data on the first line, and feeds them to a plotter.
class LineFeeder {
 public:
  explicit LineFeeder(Plotter &p) : plotter_(p) {}
  void line(const char *s, size_t n);
  // Feeds a whole buffer; a last line without line feed is fed too.
  void buffer(const char *s, size_t n);
  // Reads the stream to its end; false on a read error.
  bool stream(FILE *f);

 private:
  Plotter &plotter_;
  bool first_ = true;
};

}  // namespace plotraster
