// Throughput of writing text into an 80 x 24 screen: our path (UTF-8 parser,
// cells built with vt_char_set / vt_char_combine, rows written with
// vt_line_overwrite, the ring scrolled with vt_model_scroll_upward) against
// libvterm's screen layer fed the same bytes, in the same run. Prints MB/s
// of both, their ratio and the bytes per cell of each screen.
//
//   cells_bench [megabytes of text, default 16] [repetitions, default 3]
#include <cellcore/vt_model.h>
#include <malloc.h>
#include <ombu_internal/utf.h>
#include <tessel/ef_utf8_parser.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kCols = 80;
constexpr int kRows = 24;

// Lines of ASCII words, CJK ideographs and kana, letters with combining
// marks, and long lines that wrap; CR LF line ends.
std::string make_text(size_t bytes) {
  std::mt19937 rng(12345);
  std::string s;
  s.reserve(bytes + 1024);
  while (s.size() < bytes) {
    int kind = static_cast<int>(rng() % 10);
    int len = kind < 2 ? 150 + static_cast<int>(rng() % 250) : 10 + static_cast<int>(rng() % 70);
    for (int i = 0; i < len; i++) {
      unsigned r = rng() % 100;
      if (r < 55) {
        s += static_cast<char>('a' + rng() % 26);
      } else if (r < 65) {
        s += ' ';
      } else if (r < 85) {
        ombu::utf8_append(s, 0x4E00 + rng() % 0x5000);  // CJK ideographs: double width
      } else if (r < 90) {
        ombu::utf8_append(s, 0x3041 + rng() % 80);  // hiragana
      } else {
        s += static_cast<char>('a' + rng() % 26);
        ombu::utf8_append(s, 0x300 + rng() % 0x30);  // a combining mark
        if (r >= 97) ombu::utf8_append(s, 0x323);
      }
    }
    s += "\r\n";
  }
  return s;
}

// A minimal host: cursor, auto-wrap, CR, LF with scrolling.
struct our_screen {
  vt_model model;
  int row = 0;
  int col = 0;
  int char_index = 0;  // cell index of the cursor in its row
  vt_char run[kCols];
  unsigned int run_len = 0;
  unsigned int run_cols = 0;

  our_screen() {
    vt_model_init(&model, kCols, kRows);
    vt_str_init(run, kCols);
  }
  ~our_screen() {
    vt_str_final(run, kCols);
    vt_model_final(&model);
  }
  vt_line* line() { return vt_model_get_line(&model, row); }

  void flush() {
    if (run_len == 0) return;
    vt_line_overwrite(line(), char_index, run, run_len, run_cols);
    char_index += static_cast<int>(run_len);
    run_len = 0;
    run_cols = 0;
  }
  void line_feed() {
    flush();
    if (row + 1 < kRows) {
      row++;
    } else {
      vt_model_scroll_upward(&model, 1);
      vt_line_reset(line());
    }
    char_index = vt_convert_col_to_char_index(line(), nullptr, col, VT_BREAK_BOUNDARY);
  }
  void carriage_return() {
    flush();
    col = 0;
    char_index = 0;
  }
  void put(uint32_t code, ef_charset cs, bool wide, bool comb) {
    if (comb) {
      vt_char* prev = run_len ? &run[run_len - 1] : vt_char_at(line(), char_index - 1);
      if (prev) {
        vt_char_combine(prev, code, cs, 0, 1, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
        return;
      }
    }
    int w = wide ? 2 : 1;
    if (col + w > kCols) {
      carriage_return();
      line_feed();
    }
    vt_char_set(&run[run_len++], code, cs, wide, comb, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
    run_cols += static_cast<unsigned int>(w);
    col += w;
  }

  void feed(const std::string& text) {
    ef_parser* parser = ef_utf8_parser_new();
    parser->init(parser);
    parser->set_input(parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ef_char ch;
    while (ef_parser_next_char(parser, &ch)) {
      uint32_t code = ef_bytes_to_int(ch.ch, ch.size);
      if (code == '\r') {
        carriage_return();
      } else if (code == '\n') {
        line_feed();
      } else {
        put(code, static_cast<ef_charset>(ch.cs), ch.property & EF_PROP_FULL_WIDTH,
            ch.property & EF_PROP_COMBINING);
      }
    }
    flush();
    parser->destroy(parser);
  }
};

size_t heap_in_use() { return mallinfo2().uordblks; }

template <typename F>
double best_seconds(int reps, F&& f) {
  double best = 1e30;
  for (int i = 0; i < reps; i++) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 16;
  int reps = argc > 2 ? std::atoi(argv[2]) : 3;
  if (mb == 0) mb = 1;
  if (reps <= 0) reps = 1;
  std::string text = make_text(mb << 20);
  double mbytes = static_cast<double>(text.size()) / (1 << 20);

  // Bytes per cell: the heap a fresh 80 x 24 screen takes, over its cells.
  size_t before = heap_in_use();
  our_screen* probe = new our_screen;
  double our_bpc = static_cast<double>(heap_in_use() - before) / (kCols * kRows);
  delete probe;
  before = heap_in_use();
  VTerm* vprobe = vterm_new(kRows, kCols);
  vterm_set_utf8(vprobe, 1);
  vterm_screen_reset(vterm_obtain_screen(vprobe), 1);
  double vterm_bpc = static_cast<double>(heap_in_use() - before) / (kCols * kRows);
  vterm_free(vprobe);

  // A check that both screens saw the same text: the last row's first cell.
  uint32_t our_last = 0;
  double ours = best_seconds(reps, [&] {
    our_screen s;
    s.feed(text);
    vt_line* l = vt_model_get_line(&s.model, kRows - 2);
    our_last = vt_line_is_empty(l) ? 0 : vt_char_code(vt_char_at(l, 0));
  });
  uint32_t vterm_last = 0;
  double peer = best_seconds(reps, [&] {
    VTerm* vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    // In reads of 4 KiB, as from a pseudo-terminal (one huge write crashes
    // this libvterm).
    for (size_t off = 0; off < text.size(); off += 4096) {
      size_t n = text.size() - off < 4096 ? text.size() - off : 4096;
      vterm_input_write(vt, text.data() + off, n);
    }
    VTermScreenCell cell;
    VTermPos pos = {kRows - 2, 0};
    vterm_screen_get_cell(screen, pos, &cell);
    vterm_last = cell.chars[0];
    vterm_free(vt);
  });

  std::printf(
      "input: %.1f MB of UTF-8 (ASCII, CJK, kana, combining marks, long lines), "
      "80 x 24 screen, best of %d\n",
      mbytes, reps);
  std::printf("cellcore: %8.1f MB/s  %5.1f bytes per cell (sizeof(vt_char) = %zu)\n", mbytes / ours,
              our_bpc, sizeof(vt_char));
  std::printf("libvterm: %8.1f MB/s  %5.1f bytes per cell\n", mbytes / peer, vterm_bpc);
  std::printf("ratio cellcore / libvterm: %.2f\n", peer / ours);
  std::printf("last row check: cellcore U+%04X, libvterm U+%04X%s\n", our_last, vterm_last,
              our_last == vterm_last ? "" : " (differ)");
  return 0;
}
