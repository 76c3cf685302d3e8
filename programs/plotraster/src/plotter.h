// plotraster's renderer: the ReGIS command dispatcher and the drawing
// primitives over an 800 x 480 ARGB canvas. The program, its tests, the
// benchmark and the fuzz target all drive it in-process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace plotraster {

constexpr int kWidth = 800;
constexpr int kHeight = 480;

enum class Command { none, circle, fill, position, screen, text, vector, writing, load, report };

enum class WriteMode { overlay, replace, complement, erase };

class Plotter {
 public:
  Plotter();
  ~Plotter();
  Plotter(const Plotter &) = delete;
  Plotter &operator=(const Plotter &) = delete;

  // False when the canvas could not be created.
  bool ok() const { return canvas_ != nullptr; }

  // Runs the commands of one input line; `n` bytes, line end optional.
  void feed_line(const char *line, size_t n) { feed(line, n, false); }

  // Runs the commands of `n` bytes. With `more`, the text may end inside a
  // construct that the next input completes (an option list, a quoted
  // string, a macrograph definition); the dispatcher then stops at its start
  // and returns that offset, and the caller feeds the rest again with more
  // input after it. Otherwise returns `n`.
  size_t feed(const char *text, size_t n, bool more);

  // Writes the canvas as a BMP file: the picture goes to a temporary file
  // beside `path`, which is renamed into place once it is complete, so a
  // failed write leaves any old file as it was. On failure `error` (when
  // given) says what failed.
  bool save_bmp(const char *path, std::string *error = nullptr) const;

  uint32_t pixel(int x, int y) const;
  int x() const { return x_; }
  int y() const { return y_; }
  Command command() const { return command_; }
  uint32_t writing_color() const { return writing_; }
  uint32_t background_color() const { return background_; }
  uint32_t map_color(int i) const { return map_[i & 15]; }
  int multiplier() const { return multiplier_; }
  int font_size() const { return font_size_; }
  bool text_disabled() const { return text_disabled_; }
  // Warnings written so far (also written to standard error).
  const std::string &warnings() const { return warnings_; }

  // Circle rasterisation; `windowed` visits only the steps that can land on
  // the canvas (used for large radii, chosen automatically otherwise).
  void draw_circle(int64_t cx, int64_t cy, int64_t r, int windowed = -1);

  static constexpr int kMaxMacroDepth = 16;
  static constexpr size_t kMacroStorage = size_t(1) << 20;
  static constexpr size_t kMacroExpansion = size_t(8) << 20;

 private:
  struct Cursor;
  struct Item {
    const char *b;
    const char *e;
  };
  static constexpr int kMaxItems = 9;
  static constexpr int kStackSize = 10;
  static constexpr int kMaxFillNesting = 16;
  static constexpr size_t kIncomplete = SIZE_MAX;
  static constexpr size_t kMaxCurvePoints = 4096;

  size_t dispatch(const char *b, const char *e, bool more);
  size_t apply(Cursor &cur, const char *p);
  size_t do_position(Cursor &cur, const char *p);
  size_t do_vector(Cursor &cur, const char *p);
  size_t do_circle(Cursor &cur, const char *p);
  size_t do_fill(Cursor &cur, const char *p);
  size_t do_screen(Cursor &cur, const char *p);
  size_t do_writing(Cursor &cur, const char *p);
  size_t do_text(Cursor &cur, const char *p);
  size_t do_load(Cursor &cur, const char *p);
  size_t do_report(Cursor &cur, const char *p);
  size_t do_macro(Cursor &cur, const char *p);
  // A W option of another command ("V(W(I2))"): it applies until the next
  // command letter, ";", the next such option or the end of a fill.
  size_t write_option_list(Cursor &cur, const char *p);
  bool temporary_write(const char *b, const char *e);
  void end_temporary_write() {
    if (temporary_) restore_controls();
  }
  void restore_controls();
  void write_options(const char *q, const char *e);
  size_t skip_escape(const char *p, const char *e);

  size_t parse_coord(Cursor &cur, const char *p, int base_x, int base_y, int *ox, int *oy);
  size_t unclosed_bracket(Cursor &cur, const char *p);
  size_t parse_options(Cursor &cur, const char *p, Item *items, int *count);
  bool pv_step(char digit, int base_x, int base_y, int *ox, int *oy) const;

  // Colour specifiers: an index, a letter or HLS (and the RGB form).
  bool color_spec(const char *b, const char *e, uint32_t *argb, bool *exact) const;
  int nearest_index(uint32_t argb) const;
  void set_map(const char *b, const char *e);

  // User coordinates (those of the screen addressing) to the canvas.
  int64_t to_sx(int64_t x) const { return identity_ ? x : map_x(x); }
  int64_t to_sy(int64_t y) const { return identity_ ? y : map_y(y); }
  int64_t scale_len(int64_t len) const { return identity_ ? len : map_len(len); }
  int64_t map_x(int64_t x) const;
  int64_t map_y(int64_t y) const;
  int64_t map_len(int64_t len) const;
  int from_sx(double sx) const;
  int from_sy(double sy) const;

  // One segment of a vector, arc or curve from the current point: inside a
  // fill it runs from the outline's last vertex, so that moves between
  // vertices still join them.
  void segment_to(int nx, int ny) {
    if (identity_ && fill_nesting_ == 0)
      draw_line(x_, y_, nx, ny);
    else
      stroke(to_sx(x_), to_sy(y_), to_sx(nx), to_sy(ny));
    x_ = nx, y_ = ny;
  }
  void stroke(int64_t fx, int64_t fy, int64_t tx, int64_t ty);
  bool outline_is_polygon() const;
  void close_outline();
  void fill_polygon();
  void draw_circle_at(int cx, int cy, int64_t r_user);
  void draw_arc(int cx, int cy, int sx, int sy, int degrees, bool move_to_end);
  void finish_curve() {
    if (curve_ != Curve::none) draw_curve();
  }
  void draw_curve();
  // Inside a fill the stack spans command letters, so that V(B) ... P moves
  // ... V(E) closes an outline.
  void reset_stack() {
    if (fill_nesting_ == 0) depth_ = 0;
  }

  void put(int64_t x, int64_t y, uint32_t c);
  void plot(int64_t x, int64_t y, bool patterned);
  uint32_t ink_over(uint32_t old) const;
  uint32_t complement(uint32_t c) const;
  // Ink written as it is, with no mode or plane mask to apply.
  bool plain_ink() const {
    return writing_ == 0 || (mode_ == WriteMode::overlay && plane_mask_ == 15);
  }
  void mark_box(int x0, int y0, int x1, int y1);
  void draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  void fill_marked_region();
  void flood_to_marker(int sx, int sy);
  void clear(uint32_t c);
  void set_cell(int w, int h);
  void draw_text(const std::string &s);
  void draw_text_run(const char *s, size_t n);
  void warn(const std::string &msg);

  SDL_Surface *canvas_ = nullptr;
  uint32_t *pix_ = nullptr;

  int x_ = 0, y_ = 0;
  uint32_t writing_ = 0xFF000000u;
  uint32_t background_ = 0xFFFFFFFFu;
  uint32_t map_[16];
  Command command_ = Command::none;

  // Writing controls.
  int multiplier_ = 1;
  WriteMode mode_ = WriteMode::overlay;
  int plane_mask_ = 15;
  uint8_t pattern_ = 0xFF;
  int pattern_mul_ = 2;
  bool negate_ = false;
  uint32_t pattern_pos_ = 0;
  // The controls a temporary W option replaced.
  struct Controls {
    uint32_t writing;
    int multiplier;
    WriteMode mode;
    int plane_mask;
    uint8_t pattern;
    int pattern_mul;
    bool negate;
  };
  Controls saved_controls_{};
  bool temporary_ = false;

  // Screen addressing: identity unless S(A...) set another one.
  bool identity_ = true;
  double ax_ = 0, ay_ = 0, kx_ = 1, ky_ = 1;

  bool outside_regis_ = false;  // between an ESC \ and the next ESC P ... p

  struct StackEntry {
    bool marker;
    int x, y;
  };
  StackEntry stack_[kStackSize];
  size_t depth_ = 0;
  bool centre_ = false;
  int arc_degrees_ = 0;
  bool arc_ = false;

  // Curve sequence C(S) ... (E) or C(B) ... (E); points in user units.
  enum class Curve { none, open, closed } curve_ = Curve::none;
  std::vector<std::pair<int, int>> curve_pts_;

  // Fill outline: the last vertex and the first point, in canvas units.
  int fill_nesting_ = 0;
  bool fill_has_vertex_ = false;
  int64_t fill_vx_ = 0, fill_vy_ = 0;
  int64_t fill_sx_ = 0, fill_sy_ = 0;  // where the first piece started
  uint32_t fill_paint_ = 0;            // the colour the outermost fill is painted in
  // The vertices of all open fills; the innermost one's start at fill_base_.
  std::vector<std::pair<int64_t, int64_t>> fill_pts_;
  size_t fill_base_ = 0;
  struct Edge {
    int64_t lo, hi;
    double x0, slope;  // x at row lo, and its change per row
    int dir;
  };
  std::vector<Edge> scan_edges_;
  std::vector<std::pair<double, int>> scan_xs_;
  std::vector<uint32_t> fill_snapshot_;
  static constexpr size_t kMaxFillVertices = 4096;

  // Macrographs A to Z.
  std::shared_ptr<const std::string> macros_[26];
  size_t macro_bytes_ = 0;
  size_t macro_expanded_ = 0;
  int macro_depth_ = 0;
  uint32_t macro_active_ = 0;
  bool warned_storage_ = false, warned_expansion_ = false;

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
  std::string warnings_;
};

// The font file used for text: "REGIS_FONT" when set and not empty, else the
// system's default font.
std::string default_font_path();
// The system's sans-serif TrueType font (fontconfig), else DejaVu Sans.
std::string system_font_path();

// Splits input into lines, skipping the escape sequence that may precede the
// ReGIS data on the first line, and feeds them to a plotter. A construct
// left open at the end of a line (an option list, a string, a macrograph
// definition) is fed again with the lines after it, up to kMaxCarry bytes.
class LineFeeder {
 public:
  static constexpr size_t kMaxCarry = size_t(4) << 20;

  explicit LineFeeder(Plotter &p) : plotter_(p) {}
  ~LineFeeder() { finish(); }
  void line(const char *s, size_t n);
  // Feeds a whole input; a last line without line feed is fed too.
  void buffer(const char *s, size_t n);
  // Reads the stream to its end; false on a read error (errno is kept).
  bool stream(FILE *f);
  // Runs what is still held back at the end of the input.
  void finish();

 private:
  Plotter &plotter_;
  bool first_ = true;
  std::string carry_;
  size_t tried_ = 0;  // carry size at the last attempt
};

}  // namespace plotraster
