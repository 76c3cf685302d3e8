// The per-converter-kind tables of the fused UTF-8 encoding path.
#include "encode_fast.h"

#include <stdlib.h>

#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_utf8_parser.h>

namespace tessel {
namespace {

// Fills pages of 256 packed results, one code point at a time, by running a converter's general
// path on a single character. encode_memo_ready makes that converter once and has to succeed
// before encode_memo_fill, which uses m.pristine unchecked. The callback installed on it and the
// fill share illegal_seen, so a refused character is stored as memo_general.
bool illegal_seen;

size_t record_illegal(ef_conv *, unsigned char *, size_t, int *is_full, const ef_char *) {
  illegal_seen = true;
  *is_full = 0;
  return 0;
}

// Takes codes up to 0xFFFF, three bytes at most: 0x3042 gives E3 81 82.
size_t utf8_encode(uint32_t code, unsigned char *out) {
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
  out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  return 3;
}

}  // namespace

bool encode_memo_ready(encode_memo &m, ef_conv *(*ctor)(void)) {
  if (m.pristine) return true;
  if (m.failed) return false;
  m.pristine = ctor();
  if (!m.pristine) {
    // Remembered, so a constructor that failed is not run again for each character.
    m.failed = true;
    return false;
  }
  m.pristine->illegal_char = record_illegal;
  return true;
}

memo_entry encode_memo_fill(encode_memo &m, uint32_t code, convert_fn general, memo_source source) {
  memo_entry *&page = m.pages[code >> 8];
  if (!page) {
    page = static_cast<memo_entry *>(calloc(256, sizeof(memo_entry)));
    if (!page) return memo_general;
  }
  ef_parser *p = source == memo_source::utf8 ? ef_utf8_parser_new() : ef_codepoint_parser_new();
  if (!p) return memo_general;
  unsigned char in[4];
  if (source == memo_source::utf8) {
    p->set_input(p, in, utf8_encode(code, in));
  } else {
    ef_int_to_bytes(in, 4, code);
    p->set_input(p, in, (static_cast<size_t>(ISO10646_UCS4) << 16) | 4);
  }
  // The converter is reused between fills, so init keeps one character's shift state out of the
  // next result.
  m.pristine->init(m.pristine);
  illegal_seen = false;
  unsigned char out[8];
  size_t n = general(m.pristine, out, sizeof(out), p);
  memo_entry e = memo_general;
  // Low byte the count, output bytes above it in order: A4 A2 packs to 0xA2A402.
  if (!illegal_seen && n >= 1 && n <= 4 && p->remaining == 0) {
    e = n;
    for (size_t i = 0; i < n; i++) e |= static_cast<memo_entry>(out[i]) << (8 * (i + 1));
  }
  p->destroy(p);
  page[code & 0xFF] = e;
  return e;
}

}  // namespace tessel
