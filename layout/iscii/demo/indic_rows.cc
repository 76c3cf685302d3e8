// Lays out rows of ISCII Devanagari through libcellcore with the
// layout_iscii plug-in and prints, for each, the text, its ISCII bytes, the
// glyph positions of its cells and the glyph codes the font draws; then
// types two words on the InScript and IIT phonetic keyboard maps.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_utf8_conv.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// The converter pulls characters from the parser until the input ends or out is full. Devanagari
// takes three bytes a character in UTF-8, so 256 bytes hold 85 of them, ample for these short
// rows.
std::string utf8(const bytes& iscii) {
  ef_parser* p = ef_iscii_hindi_parser_new();
  ef_conv* c = ef_utf8_conv_new();
  if (!p || !c) return "?";
  unsigned char out[256];
  p->set_input(p, iscii.data(), iscii.size());
  size_t n = c->convert(c, out, sizeof(out), p);
  p->destroy(p);
  c->destroy(c);
  return std::string(reinterpret_cast<char*>(out), n);
}

std::string hex(const bytes& b) {
  std::string s;
  // Room for a space, two hex digits and the terminating NUL.
  char buf[4];
  for (unsigned char x : b) {
    std::snprintf(buf, sizeof(buf), "%s%02X", s.empty() ? "" : " ", x);
    s += buf;
  }
  return s;
}

// Puts each ISCII byte in a cell of its own, then takes the line through render, visual and
// logical in that order. Both ways out finalize the line.
void show_row(const char* what, const bytes& iscii) {
  std::vector<vt_char> cells(iscii.size());
  for (size_t i = 0; i < iscii.size(); i++) {
    vt_char_init(&cells[i]);
    vt_char_set(&cells[i], iscii[i], ISCII_HINDI, 0, 0, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
  }
  vt_line line;
  vt_line_init(&line, cells.size());
  vt_line_overwrite(&line, 0, cells.data(), cells.size(), vt_str_cols(cells.data(), cells.size()));
  vt_str_final(cells.data(), cells.size());

  std::printf("%-22s %s   ISCII %s\n", what, utf8(iscii).c_str(), hex(iscii).c_str());
  if (vt_line_ctl_render(&line, 0, nullptr, nullptr) != 1 || line.layout_type != VT_LINE_ISCII) {
    std::printf("  (the Indic layout is not available)\n");
    vt_line_final(&line);
    return;
  }
  // The index map is taken while the cells are still in logical order, one entry per ISCII byte.
  std::string map;
  for (size_t i = 0; i < iscii.size(); i++) {
    char buf[48];
    int v = vt_line_convert_logical_char_index_to_visual(&line, static_cast<int>(i), nullptr);
    std::snprintf(buf, sizeof(buf), "%s%zu->%d", i ? " " : "", i, v);
    map += buf;
  }
  vt_line_ctl_visual(&line);
  // Read after the switch to visual order, so it counts the cells that shape is given.
  unsigned n = line.num_of_filled_chars;
  std::vector<vt_char> glyphs(n);
  vt_str_init(glyphs.data(), n);
  auto shape = reinterpret_cast<vt_iscii_shape_func_t>(vt_load_layout_iscii_func(VT_ISCII_SHAPE));
  bytes codes;
  // Without the shape function nothing is written and the list of glyph codes prints empty.
  unsigned written = shape ? shape(glyphs.data(), n, line.chars, n) : 0;
  for (unsigned i = 0; i < written; i++) codes.push_back(vt_char_code(&glyphs[i]) & 0xFF);
  vt_str_final(glyphs.data(), n);
  vt_line_ctl_logical(&line);
  std::printf("  cells to glyph positions %s; glyph codes %s\n", map.c_str(), hex(codes).c_str());
  vt_line_final(&line);
}

// Feeds the keys one by one to a single keymap, which lives until the last key is mapped, and
// collects the resulting ISCII.
void type(int inscript, const char* label, const std::vector<std::string>& keys) {
  auto km_new = reinterpret_cast<vt_iscii_keymap_new_func_t>(vt_load_layout_iscii_func(1));
  auto km_map = reinterpret_cast<vt_iscii_keymap_map_func_t>(vt_load_layout_iscii_func(3));
  auto km_del = reinterpret_cast<vt_iscii_keymap_destroy_func_t>(vt_load_layout_iscii_func(2));
  if (!km_new || !km_map || !km_del) return;
  void* km = km_new(inscript);
  bytes text;
  std::string shown;
  for (const std::string& k : keys) {
    unsigned char out[16];
    bytes key(k.begin(), k.end());
    size_t n = km_map(km, out, sizeof(out), key.data(), key.size());
    for (size_t i = 0; i < n; i++) {
      // A 08 in the output takes back the last byte, so a key can replace earlier text: with B3
      // stored, an output of 08 B4 leaves B4. On empty text it does nothing.
      if (out[i] == 0x08) {
        if (!text.empty()) text.pop_back();
      } else {
        text.push_back(out[i]);
      }
    }
    shown += shown.empty() ? k : " " + k;
  }
  km_del(km);
  std::printf("%-9s keys %-18s -> %s   ISCII %s\n", label, shown.c_str(), utf8(text).c_str(),
              hex(text).c_str());
}

}  // namespace

int main() {
  show_row("ka, aa sign", {0xB3, 0xDA});
  // Consonant, halant, consonant, vowel sign: token_length takes all four bytes as one token.
  show_row("pa halant pa, i sign", {0xC8, 0xE8, 0xC8, 0xDB});
  show_row("reph over ma", {0xCF, 0xE8, 0xCC});
  // A1 E9 is a modifier with nukta, one token. The rest bypass the table in convert_token: F2 and
  // F3 give '1' and '2' (31, 32), EA gives '*' (2A).
  show_row("om, then digits", {0xA1, 0xE9, 0xF2, 0xF3, 0xEA});
  std::printf("\n");
  type(1, "InScript", {"k", "e", "j", "d", "l"});
  type(0, "IIT", {"a", "i", "k", "A", "r", "_", "y"});
  return 0;
}
