// Lays out terminal rows through libcellcore with the layout_bidi plug-in
// and prints each row's logical and visual order.
//
//   bidi_rows                              the bundled rows
//   bidi_rows [-m auto|ltr|rtl] [-s SEPARATORS] TEXT...   rows of your own
//
// Terminals that reorder text themselves would show the visual string
// reordered once more, so every row is also printed transliterated
// (Hebrew and Arabic letters as upper-case Latin letters), in which the
// visual line reads exactly as the cells lie on the screen.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>
#include <ombu_internal/utf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Code points of the text; a malformed sequence (its lead byte and the
// continuation bytes that follow it) stands for one U+FFFD.
std::vector<uint32_t> decode_utf8(const char* s) {
  std::vector<uint32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  size_t left = std::strlen(s);
  while (left) {
    uint32_t c;
    size_t n = ombu::utf8_decode(p, left, &c);
    if (!n) {
      c = 0xFFFD;
      const size_t want = ombu::utf8_length(p[0]);
      for (n = 1; n < want && n < left && (p[n] & 0xC0) == 0x80; n++) {
      }
    }
    out.push_back(c);
    p += n;
    left -= n;
  }
  return out;
}

// Upper-case stand-ins: Hebrew U+05D0.. and Arabic U+0621.. letters.
const char kHebrew[] = "ABGDHWZXTYKKLMMNNSEPPCCQRST";
const char kArabic[] = "'AAWIYABHTTJHKDDRZSSSDTZEG?????_FQKLMNHWYY";

char translit(uint32_t c) {
  if (c >= 0x05D0 && c <= 0x05EA) return kHebrew[c - 0x05D0];
  if (c >= 0x0621 && c <= 0x064A) return kArabic[c - 0x0621];
  if (c >= 0x2500 && c <= 0x257F) return '|';
  if (c >= 0x0660 && c <= 0x0669) return static_cast<char>('0' + (c - 0x0660));
  return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
}

struct row_spec {
  const char* text;
  int mode;
  const char* separators;
  const char* about;
};

const row_spec kRows[] = {
    {"שלום עולם", 0, nullptr, "Hebrew alone: reversed, right-to-left base"},
    {"ls -l קובץ.txt", 0, nullptr, "Latin first: left-to-right base, the Hebrew word reversed"},
    {"קובץ (ישן) < 3", 0, nullptr,
     "Hebrew with brackets: right-to-left base, brackets and '<' mirrored"},
    {"مرحبا 2024 بالعالم", 0, nullptr, "Arabic with digits: the number keeps its order"},
    {"user: אורח | שרת: خادم 1", 0, "|", "separator '|': each segment is laid out on its own"},
    {"│ עברית │ abc │", 2, nullptr, "box drawing: left-to-right segments even in RTL mode"},
};

const char* mode_name(int mode) { return mode == 1 ? "ltr" : mode == 2 ? "rtl" : "auto"; }

void show(const std::vector<uint32_t>& codes, int mode, const char* separators, const char* about) {
  if (codes.empty()) return;
  std::vector<vt_char> cells(codes.size());
  vt_str_init(cells.data(), cells.size());
  for (size_t i = 0; i < codes.size(); i++) {
    vt_char_set(&cells[i], codes[i], codes[i] < 0x80 ? US_ASCII : ISO10646_UCS4, 0, 0, VT_FG_COLOR,
                VT_BG_COLOR, 0, 0, 0, 0, 0);
  }
  vt_line line{};
  vt_line_init(&line, cells.size());
  vt_line_overwrite(&line, 0, cells.data(), cells.size(), vt_str_cols(cells.data(), cells.size()));
  vt_str_final(cells.data(), cells.size());

  auto text_of = [&](bool ascii) {
    std::string s;
    for (int i = 0; i < line.num_of_filled_chars; i++) {
      uint32_t c = vt_char_code(vt_char_at(&line, i));
      if (ascii) {
        s += translit(c);
      } else {
        ombu::utf8_append(s, c);
      }
    }
    return s;
  };

  int r = vt_line_ctl_render(&line, mode, separators, nullptr);
  std::printf("%s  [mode %s%s%s%s]\n", about, mode_name(mode), separators ? ", separators \"" : "",
              separators ? separators : "", separators ? "\"" : "");
  std::string logical = text_of(false), logical_t = text_of(true);
  std::vector<int> logical_at;
  for (int v = 0; v < line.num_of_filled_chars; v++) {
    logical_at.push_back(vt_line_convert_visual_char_index_to_logical(&line, v));
  }
  vt_line_ctl_visual(&line);
  std::string visual = text_of(false), visual_t = text_of(true);

  // The host's Arabic shaping over the visual cells.
  std::string shaped;
  auto shape =
      reinterpret_cast<vt_bidi_shape_func_t>(vt_load_layout_bidi_func(VT_BIDI_SHAPE_ARABIC));
  bool has_arabic = false;
  for (auto c : codes) has_arabic |= c >= 0x0600 && c <= 0x06FF;
  if (shape && has_arabic) {
    std::vector<vt_char> out(line.num_of_filled_chars);
    vt_str_init(out.data(), out.size());
    unsigned n = shape(out.data(), out.size(), line.chars, line.num_of_filled_chars);
    for (unsigned j = 0; j < n; j++) ombu::utf8_append(shaped, vt_char_code(&out[j]));
    vt_str_final(out.data(), out.size());
  }
  vt_line_ctl_logical(&line);

  std::printf("  render result %d, base direction %s\n", r,
              vt_line_is_rtl(&line) ? "right-to-left" : "left-to-right");
  std::printf("  logical: %s\n  visual:  %s\n", logical.c_str(), visual.c_str());
  if (!shaped.empty()) std::printf("  shaped:  %s\n", shaped.c_str());
  std::printf("  logical (transliterated): %s\n  visual  (transliterated): %s\n", logical_t.c_str(),
              visual_t.c_str());
  std::printf("  logical cell shown at each visual position:");
  for (int i : logical_at) std::printf(" %d", i);
  std::printf("\n  back in logical order: %s\n\n", text_of(false) == logical ? "yes" : "NO");
  vt_line_final(&line);
}

}  // namespace

int main(int argc, char** argv) {
  if (!vt_load_layout_bidi_func(VT_BIDI_RENDER)) {
    std::fprintf(stderr, "bidi_rows: the layout_bidi plug-in is not available\n");
    return 1;
  }
  int mode = 0;
  const char* separators = nullptr;
  bool own = false;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "-m") && i + 1 < argc) {
      const char* m = argv[++i];
      mode = !std::strcmp(m, "ltr") ? 1 : !std::strcmp(m, "rtl") ? 2 : 0;
    } else if (!std::strcmp(argv[i], "-s") && i + 1 < argc) {
      separators = argv[++i];
    } else {
      own = true;
      show(decode_utf8(argv[i]), mode, separators, "row");
    }
  }
  if (!own) {
    for (const auto& r : kRows) show(decode_utf8(r.text), r.mode, r.separators, r.about);
  }
  return 0;
}
