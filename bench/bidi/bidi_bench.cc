// Rows through the core's drawing cycle with layout_bidi (render, visual,
// logical) beside bare fribidi_log2vis on the same code arrays, in one run.
//
//   bidi_bench [rows [ascii|mixed]]   (default 100000 rows of 80 cells, both kinds)
//
// Run with LD_LIBRARY_PATH=<build>/lib so that the core finds the plug-in.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>
#include <fribidi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each kind of row is generated once and stored twice, as plain code points for FriBidi and as
// vt_line cells for the core, so both sides lay out identical text. main loads the layout plug-in
// before anything renders, then builds, measures and finalises one kind at a time. The timed
// passes reuse the same rows, which is why every core pass marks them for relayout again. Each
// figure is the fastest of three passes.
constexpr int kCols = 80;

// Xorshift generator: the state must never be zero, because zero maps to itself. The fixed seed
// gives the same rows in every run.
struct rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t next(uint32_t n) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s % n);
  }
};

// Words of Latin letters, digits and punctuation.
void ascii_row(rng& r, uint32_t* out) {
  static const char punct[] = ".,:;!?()[]-";
  for (int i = 0; i < kCols;) {
    int len = 1 + r.next(9);
    int kind = r.next(10);
    for (int k = 0; k < len && i < kCols; k++, i++) {
      // Seven words in ten are letters, two are digits and one is punctuation; 11 is the length of
      // punct without its terminator.
      out[i] = kind < 7 ? 'a' + r.next(26) : kind < 9 ? '0' + r.next(10) : punct[r.next(11)];
    }
    if (i < kCols) out[i++] = ' ';
  }
}

// Words of Hebrew, Arabic and Latin letters, digits and brackets.
void mixed_row(rng& r, uint32_t* out) {
  for (int i = 0; i < kCols;) {
    int len = 1 + r.next(9);
    int kind = r.next(10);
    bool bracket = r.next(8) == 0;
    if (bracket && i < kCols) out[i++] = '(';
    for (int k = 0; k < len && i < kCols; k++, i++) {
      out[i] = kind < 4   ? 0x05D0 + r.next(27)
               : kind < 7 ? 0x0627 + r.next(20)
               : kind < 9 ? 'a' + r.next(26)
                          : '0' + r.next(10);
    }
    // A word that reaches column 80 loses its closing bracket, so a row can end with an unmatched
    // one.
    if (bracket && i < kCols) out[i++] = ')';
    if (i < kCols) out[i++] = ' ';
  }
}

struct rows {
  std::vector<uint32_t> codes;
  std::vector<vt_line> lines;
};

void build(rows& rs, int n, void (*gen)(rng&, uint32_t*)) {
  rng r;
  rs.codes.resize(static_cast<size_t>(n) * kCols);
  rs.lines.assign(n, vt_line{});
  vt_char cells[kCols];
  vt_str_init(cells, kCols);
  for (int i = 0; i < n; i++) {
    // Row i starts at i * kCols, so row 2 begins at code 160; run_fribidi relies on the same
    // layout.
    uint32_t* c = &rs.codes[static_cast<size_t>(i) * kCols];
    gen(r, c);
    for (int k = 0; k < kCols; k++) {
      vt_char_set(&cells[k], c[k], c[k] < 0x80 ? US_ASCII : ISO10646_UCS4, 0, 0, VT_FG_COLOR,
                  VT_BG_COLOR, 0, 0, 0, 0, 0);
    }
    vt_line_init(&rs.lines[i], kCols);
    vt_line_overwrite(&rs.lines[i], 0, cells, kCols, kCols);
  }
  vt_str_final(cells, kCols);
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The host's cycle for a row whose cells changed: render, visual, logical
// (or render alone).
double run_core(rows& rs, bool cycle = true) {
  double t0 = now();
  for (auto& l : rs.lines) {
    // No cell changes between passes, so this flag stands in for the edit that would make a host
    // lay the row out again.
    l.is_modified = VT_LINE_MODIFIED_RELAYOUT;
    vt_line_ctl_render(&l, VT_BIDI_NORMAL, nullptr, nullptr);
    if (cycle) {
      vt_line_ctl_visual(&l);
      vt_line_ctl_logical(&l);
    }
  }
  return now() - t0;
}

volatile long sink;

double run_fribidi(rows& rs) {
  FriBidiStrIndex l2v[kCols];
  long sum = 0;
  double t0 = now();
  for (size_t i = 0; i < rs.lines.size(); i++) {
    // Reset for each row: fribidi_log2vis writes the resolved direction back through this pointer,
    // and the next row would inherit it.
    FriBidiParType t = FRIBIDI_PAR_ON;
    fribidi_log2vis(&rs.codes[i * kCols], kCols, &t, nullptr, l2v, nullptr, nullptr);
    sum += l2v[kCols - 1];
  }
  // The volatile store keeps the compiler from dropping the sum as unused.
  sink = sum;
  return now() - t0;
}

void measure(const char* name, rows& rs) {
  run_core(rs);  // first render switches every row to bidirectional layout
  double core = 1e30, render = 1e30, bare = 1e30;
  // The three variants alternate within each repetition, so a slow spell of the machine does not
  // fall on just one of them.
  for (int rep = 0; rep < 3; rep++) {
    core = std::min(core, run_core(rs));
    render = std::min(render, run_core(rs, false));
    bare = std::min(bare, run_fribidi(rs));
  }
  double n = rs.lines.size();
  std::printf(
      "%-5s rows: render+visual+logical %7.1f ns/row (render alone %7.1f), "
      "fribidi_log2vis %7.1f ns/row; ratio cycle/fribidi %.2f\n",
      name, core / n * 1e9, render / n * 1e9, bare / n * 1e9, core / bare);
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  // atoi gives 0 for text that is not a number, so such an argument also ends up at the default.
  if (n <= 0) n = 100000;
  if (!vt_load_layout_bidi_func(VT_BIDI_RENDER)) {
    std::fprintf(stderr, "layout_bidi not found: set LD_LIBRARY_PATH to the build's lib/\n");
    return 1;
  }
  std::printf("%d rows of %d cells per kind (best of 3 runs)\n", n, kCols);
  const char* only = argc > 2 ? argv[2] : nullptr;
  for (auto [name, gen] : {std::pair{"ascii", &ascii_row}, std::pair{"mixed", &mixed_row}}) {
    if (only && std::strcmp(only, name) != 0) continue;
    rows rs;
    build(rs, n, gen);
    measure(name, rs);
    // The vector's destructor does not call vt_line_final, so each line is finalised by hand
    // before rs goes away.
    for (auto& l : rs.lines) vt_line_final(&l);
  }
  return 0;
}
