// The per-converter-kind tables of the fused UTF-8 encoding path.
#include "bulk/utf_to_legacy.h"

#include <stdlib.h>
#include <string.h>

#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_utf8_parser.h>

namespace tessel {
namespace {

// The hook of the pristine converters: counts its calls and keeps the
// character, writing nothing.
int illegal_calls;
ef_char illegal_char_seen;

size_t record_illegal(ef_conv *, unsigned char *, size_t, int *is_full, const ef_char *ch) {
  illegal_calls++;
  illegal_char_seen = *ch;
  *is_full = 0;
  return 0;
}

// The significant parts of two characters agree.
bool same_char(const ef_char &a, const ef_char &b) {
  if (a.cs != b.cs || a.size != b.size || a.property != b.property || a.size > sizeof(a.ch))
    return false;
  return memcmp(a.ch, b.ch, a.size) == 0;
}

// The general path on the pristine converter for one character, into cap
// bytes; the parser is left for the caller to inspect and destroy.
ef_parser *run_one(encode_memo &m, convert_fn general, memo_source source, const unsigned char *in,
                   size_t in_len, unsigned char *out, size_t cap, size_t *written) {
  ef_parser *p = source == memo_source::utf8 ? ef_utf8_parser_new() : ef_codepoint_parser_new();
  if (!p) return nullptr;
  if (source == memo_source::utf8) {
    p->set_input(p, in, in_len);
  } else {
    p->set_input(p, in, (static_cast<size_t>(ISO10646_UCS4) << 16) | in_len);
  }
  m.pristine->init(m.pristine);
  illegal_calls = 0;
  *written = general(m.pristine, out, cap, p);
  return p;
}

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
  unsigned char in[4];
  size_t in_len = 4;
  if (source == memo_source::utf8) {
    in_len = utf8_encode(code, in);
  } else {
    ef_int_to_bytes(in, 4, code);
  }
  unsigned char out[8];
  size_t n;
  ef_parser *p = run_one(m, general, source, in, in_len, out, sizeof(out), &n);
  if (!p) return memo_general;
  const bool consumed = p->remaining == 0;
  p->destroy(p);
  memo_entry e = memo_general;
  if (illegal_calls == 0 && n >= 1 && n <= 4 && consumed) {
    e = n;
    for (size_t i = 0; i < n; i++) e |= static_cast<memo_entry>(out[i]) << (8 * (i + 1));
  } else if (illegal_calls == 1 && n == 0 && consumed) {
    // Given to the hook: keep the character, and learn whether the general
    // path wants a byte of room before it calls the hook.
    ef_char handed = illegal_char_seen;
    for (unsigned i = handed.size; i < sizeof(handed.ch); i++) handed.ch[i] = 0;
    ef_char *&ipage = m.illegal[code >> 8];
    if (!ipage) ipage = static_cast<ef_char *>(calloc(256, sizeof(ef_char)));
    ef_parser *q = ipage ? run_one(m, general, source, in, in_len, out, 0, &n) : nullptr;
    if (q) {
      if (illegal_calls == 1 && n == 0 && q->remaining == 0 &&
          same_char(illegal_char_seen, handed)) {
        e = memo_illegal;
      } else if (illegal_calls == 0 && n == 0 && q->remaining == in_len) {
        e = memo_illegal | (memo_entry{1} << 8);
      }
      q->destroy(q);
      if (e != memo_general) ipage[code & 0xFF] = handed;
    }
  }
  page[code & 0xFF] = e;
  return e;
}

}  // namespace tessel
