// The host's side of the input-method boundary over libcellcore and
// libtessel: encoding identifiers, parsers and converters, the display rule
// for characters, the ISCII keyboard maps and plug-in loading.
#include "im_host.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include <cellcore/vt_char.h>
#include <cellcore/vt_layout.h>
#include <cellcore/vt_str.h>
#include <ombu/bl_dl.h>
#include <tessel/ef_ucs4_map.h>

#include "encodings.h"
#include "module_dirs.h"

namespace imhost {
namespace {

// Identifiers the plug-ins rely on; every other encoding gets 100 + index.
struct fixed_id {
  int id;
  const char *name;
};
constexpr fixed_id kFixed[] = {
    {0, "ISO-8859-1"}, {16, "ISCII-ASM"}, {17, "ISCII-BNG"}, {18, "ISCII-GJR"},
    {19, "ISCII-DEV"}, {20, "ISCII-KND"}, {21, "ISCII-MLM"}, {22, "ISCII-ORI"},
    {23, "ISCII-PNJ"}, {24, "ISCII-TML"}, {40, "UTF-8"},     {41, "EUC-JP"},
};

// Turns an identifier back into an encoding: first the fixed table, then index id - 100 into the
// full list. Gives null for an identifier that stands for nothing, including negative ones.
const tesselconv::encoding *encoding_of(int id) {
  for (const auto &f : kFixed) {
    if (f.id == id) return tesselconv::find_encoding(f.name);
  }
  size_t count;
  const tesselconv::encoding *all = tesselconv::encodings(&count);
  if (id < 100 || static_cast<size_t>(id - 100) >= count) return nullptr;
  const tesselconv::encoding *e = &all[id - 100];
  for (const auto &f : kFixed) {
    // An encoding with a fixed identifier is refused under 100 + index, so each encoding answers
    // to one identifier, the one encoding_by_name returns.
    if (strcmp(f.name, e->name) == 0) return nullptr;  // has its fixed id
  }
  return e;
}

// These forwarders pass their arguments on unchanged and give base_syms functions to put in the
// table.
int str_init(vt_char *cells, unsigned int n) { return vt_str_init(cells, n); }
int str_final(vt_char *cells, unsigned int n) { return vt_str_final(cells, n); }
vt_char *char_combine(vt_char *prev, uint32_t code, ef_charset cs, int full, int comb,
                      vt_color_t fg, vt_color_t bg, int bold, int italic, int ul, int cross,
                      int blink) {
  return vt_char_combine(prev, code, cs, full, comb, fg, bg, bold, italic, ul, cross, blink);
}
int char_set(vt_char *cell, uint32_t code, ef_charset cs, int full, int comb, vt_color_t fg,
             vt_color_t bg, int bold, int italic, int ul, int cross, int blink) {
  return vt_char_set(cell, code, cs, full, comb, fg, bg, bold, italic, ul, cross, blink);
}
// Null is caught here, before encoding_by_name hands the name to the lookup, and gives the same -1
// as an unknown name.
int by_name(const char *name) { return name ? encoding_by_name(name) : -1; }

// A parser over an array of ef_char records (8 bytes each).
void list_set_input(ef_parser *p, const unsigned char *bytes, size_t len) {
  p->cur = bytes;
  p->remaining = static_cast<uint32_t>(len);
  p->at_end = len == 0;
}
// Nothing to free: convert_chars keeps this parser on its stack and the records belong to the
// caller.
void list_destroy(ef_parser *) {}
int list_next_char(ef_parser *p, ef_char *ch) {
  // Also ends the input when fewer than 8 bytes remain, so a partial record at the end is never
  // read.
  if (p->remaining < sizeof(ef_char)) {
    p->at_end = 1;
    return 0;
  }
  // The mark is set before the position advances, so it refers to the start of this character.
  __ef_parser_mark(p);
  memcpy(ch, p->cur, sizeof(ef_char));
  __ef_parser_n_increment(p, sizeof(ef_char));
  return 1;
}

}  // namespace

ef_char cell_char(const vt_char *cell) {
  ef_char ch{};
  ef_charset cs = vt_char_cs(cell);
  unsigned int len = cs == ISO10646_UCS4 ? 4 : ef_charset_char_len(cs);
  // Charsets reported with a length of 0 or 3 are written as four bytes, so the code is not cut
  // short.
  if (len == 0 || len == 3) len = 4;
  ef_int_to_bytes(ch.ch, len, vt_char_code(cell));
  ch.size = static_cast<unsigned char>(len);
  ch.cs = static_cast<int16_t>(cs);
  return ch;
}

// The parser needs its input and the converter its init before this call. A conversion that yields
// no bytes ends the loop, even with input left. Bytes are appended by length, so zero bytes in the
// output survive.
std::string convert_all(ef_parser *parser, ef_conv *conv) {
  std::string out;
  unsigned char buf[256];
  while (!parser->at_end) {
    size_t n = conv->convert(conv, buf, sizeof(buf), parser);
    if (n == 0) break;
    out.append(reinterpret_cast<char *>(buf), n);
  }
  return out;
}

// Wraps the vector in a temporary parser, so cells go through the same conversion loop as byte
// input. An empty vector sets at_end at once and gives an empty string.
std::string convert_chars(const std::vector<ef_char> &chars, ef_conv *conv) {
  ef_parser p;
  ef_parser_init(&p);
  p.init = ef_parser_init;
  p.set_input = list_set_input;
  p.destroy = list_destroy;
  p.next_char = list_next_char;
  list_set_input(&p, reinterpret_cast<const unsigned char *>(chars.data()),
                 chars.size() * sizeof(ef_char));
  return convert_all(&p, conv);
}

// The fixed table is searched with the name stored in the found entry, not with the caller's
// spelling. Otherwise the identifier is 100 plus the entry's position in the list, so reordering
// that list changes identifiers.
int encoding_by_name(const char *name) {
  const tesselconv::encoding *e = tesselconv::find_encoding(name);
  if (!e) return -1;
  for (const auto &f : kFixed) {
    if (strcmp(f.name, e->name) == 0) return f.id;
  }
  size_t count;
  const tesselconv::encoding *all = tesselconv::encodings(&count);
  return 100 + static_cast<int>(e - all);
}

const char *encoding_name(int id) {
  const tesselconv::encoding *e = encoding_of(id);
  return e ? e->name : nullptr;
}

ef_parser *parser_new(int id) {
  const tesselconv::encoding *e = encoding_of(id);
  // Null both for an unknown identifier and for an encoding that has no parser, so callers have to
  // check the result.
  return e && e->parser_new ? e->parser_new() : nullptr;
}

ef_conv *conv_new(int id) {
  const tesselconv::encoding *e = encoding_of(id);
  return e && e->conv_new ? e->conv_new() : nullptr;
}

// Returns 0 for a character that must not be shown, which makes im_paint_preedit skip it, and 1
// otherwise. The character is rewritten in place, and the default charset argument is not used.
int to_internal_char(ef_char *ch, int flags, ef_charset) {
  uint32_t code = ef_bytes_to_int(ch->ch, ch->size);
  if (ch->cs == US_ASCII || ch->cs == ISO10646_UCS4) {
    // Refuses codes below 0x20 and 0x7F to 0x9F. The test covers US_ASCII and UCS-4 only, because
    // the same numbers in another charset can be ordinary characters.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return 0;
  }
  // A UTF-8 terminal draws everything as Unicode.
  if ((flags & 2) && ch->cs != US_ASCII && ch->cs != ISO10646_UCS4) {
    ef_char u;
    // When there is no Unicode mapping the character keeps its own charset and is still shown.
    // With one, JIS 0x244B becomes U+306B and takes its width from the Unicode property.
    if (ef_map_to_ucs4(&u, ch)) {
      uint32_t c = ef_bytes_to_int(u.ch, 4);
      // Results below 0x80 are stored as one US_ASCII byte with property 0, so they are drawn half
      // width even if the source charset was a wide one.
      if (c < 0x80) {
        ch->ch[0] = static_cast<unsigned char>(c);
        ch->size = 1;
        ch->cs = US_ASCII;
        ch->property = 0;
      } else {
        *ch = u;
        ch->property = ef_get_ucs_property(c);
      }
    }
  }
  return 1;
}

// The keymap functions look up their target on each call. When the lookup gives nothing, this one
// returns null and the other two return 0.
void *keymap_new(int is_inscript) {
  auto fn =
      reinterpret_cast<vt_iscii_keymap_new_func_t>(vt_load_layout_iscii_func(VT_ISCII_KEYMAP_NEW));
  return fn ? fn(is_inscript) : nullptr;
}

int keymap_destroy(void *keymap) {
  auto fn = reinterpret_cast<vt_iscii_keymap_destroy_func_t>(
      vt_load_layout_iscii_func(VT_ISCII_KEYMAP_DESTROY));
  return fn ? fn(keymap) : 0;
}

size_t keymap_map(void *keymap, unsigned char *dst, size_t dst_len, unsigned char *src,
                  size_t src_len) {
  auto fn =
      reinterpret_cast<vt_iscii_keymap_map_func_t>(vt_load_layout_iscii_func(VT_ISCII_KEYMAP_MAP));
  return fn ? fn(keymap, dst, dst_len, src, src_len) : 0;
}

// The initialiser goes by position, so its entries must keep the order of the struct's members.
// Three slots stay null, and the table is returned by value, so a caller can fill them in its own
// copy.
ui_im_export_syms base_syms() {
  ui_im_export_syms s = {
      str_init,   str_final,      char_combine, char_set,   nullptr,  by_name, to_internal_char,
      keymap_new, keymap_destroy, keymap_map,   parser_new, conv_new, nullptr, nullptr,
  };
  return s;
}

key_event key_for_char(unsigned char c) {
  // Pairs of plain and shifted characters on one key, in step with kPunctVk: an odd index means
  // shift. '?' is at index 11, so it gives 0xBF with shift, and '/' at index 10 gives 0xBF
  // without.
  static const char kPunct[] = ";:=+,<-_.>/?`~[{\\|]}'\"";
  static const uint32_t kPunctVk[] = {0xBA, 0xBA, 0xBB, 0xBB, 0xBC, 0xBC, 0xBD, 0xBD,
                                      0xBE, 0xBE, 0xBF, 0xBF, 0xC0, 0xC0, 0xDB, 0xDB,
                                      0xDC, 0xDC, 0xDD, 0xDD, 0xDE, 0xDE};
  // The position is the digit on the same key: '%' is at index 5, so it becomes '5' with shift.
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  key_event k;
  k.ch = c;
  if (c >= 'a' && c <= 'z') {
    k.sym = c - 'a' + 'A';
  } else if (c >= 'A' && c <= 'Z') {
    k.sym = c;
    k.mods = UI_IM_SHIFT_MASK;
  } else if (c >= '0' && c <= '9') {
    k.sym = c;
  } else if (c == ' ') {
    k.sym = UI_IM_KEY_SPACE;
  } else if (const char *d = c ? strchr(kShiftedDigits, c) : nullptr) {
    k.sym = '0' + static_cast<uint32_t>(d - kShiftedDigits);
    k.mods = UI_IM_SHIFT_MASK;
  } else if (const char *q = c ? strchr(kPunct, c) : nullptr) {
    size_t i = static_cast<size_t>(q - kPunct);
    k.sym = kPunctVk[i];
    k.mods = (i & 1) ? UI_IM_SHIFT_MASK : 0;
  }
  return k;
}

// For the name "foo" this opens the module "ime-foo" and looks up ime_foo_get_info and
// ime_foo_new. On success the handle stays open in out->module; if the module cannot be opened,
// *out is not touched.
bool load_plugin(const char *name, plugin *out) {
  std::string module = std::string("ime-") + name;
  void *h = cellcore::open_module(module.c_str());
  if (!h) return false;
  std::string info = std::string("ime_") + name + "_get_info";
  std::string ctor = std::string("ime_") + name + "_new";
  out->module = h;
  out->get_info = reinterpret_cast<ui_im_get_info_func>(bl_dl_func_symbol(h, info.c_str()));
  out->create = reinterpret_cast<ui_im_new_func>(bl_dl_func_symbol(h, ctor.c_str()));
  if (!out->get_info || !out->create) {
    // Both functions are required. Once the module is closed any address taken from it is invalid,
    // so *out is reset as well.
    bl_dl_close(h);
    *out = plugin{};
    return false;
  }
  return true;
}

// Must match how im_info_new allocates: every string and both arrays are separate C blocks. Each
// array is checked by itself, since either may be null while num_args is above 0.
void free_info(im_info *info) {
  if (!info) return;
  free(info->id);
  free(info->name);
  for (uint32_t i = 0; i < info->num_args; i++) {
    if (info->args) free(info->args[i]);
    if (info->readable_args) free(info->readable_args[i]);
  }
  free(info->args);
  free(info->readable_args);
  free(info);
}

}  // namespace imhost
