// The per-converter-kind tables of the fused UTF-8 encoding path.
#include "bulk/utf_to_legacy.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_utf8_parser.h>

namespace tessel {
namespace {

// What the hook of a fill's converter saw: its calls and the character.
struct fill_probe {
  int calls = 0;
  ef_char seen{};
};

// The probe of the fill running on this thread, set only for the length
// of one run_one.
thread_local fill_probe *running_probe;

size_t record_illegal(ef_conv *, unsigned char *, size_t, int *is_full, const ef_char *ch) {
  running_probe->calls++;
  running_probe->seen = *ch;
  *is_full = 0;
  return 0;
}

// The significant parts of two characters agree.
bool same_char(const ef_char &a, const ef_char &b) {
  if (a.cs != b.cs || a.size != b.size || a.property != b.property || a.size > sizeof(a.ch))
    return false;
  return memcmp(a.ch, b.ch, a.size) == 0;
}

// The general path on `conv` (reset to its initial state) for one
// character, into cap bytes; the parser is left for the caller to inspect
// and destroy.
ef_parser *run_one(ef_conv *conv, fill_probe &probe, convert_fn general, memo_source source,
                   const unsigned char *in, size_t in_len, unsigned char *out, size_t cap,
                   size_t *written) {
  ef_parser *p = source == memo_source::utf8 ? ef_utf8_parser_new() : ef_codepoint_parser_new();
  if (!p) return nullptr;
  if (source == memo_source::utf8) {
    p->set_input(p, in, in_len);
  } else {
    p->set_input(p, in, (static_cast<size_t>(ISO10646_UCS4) << 16) | in_len);
  }
  conv->init(conv);
  probe = fill_probe{};
  running_probe = &probe;
  *written = general(conv, out, cap, p);
  running_probe = nullptr;
  return p;
}

void destroy_conv(ef_conv *c) { c->destroy(c); }

// What the general path writes for `code` on a fresh converter; 0 when
// memory ran out.
memo_entry probe_code(ef_conv *conv, uint32_t code, convert_fn general, memo_source source,
                      ef_char *handed) {
  conv->illegal_char = record_illegal;
  unsigned char in[4];
  size_t in_len = 4;
  if (source == memo_source::utf8) {
    in_len = ombu::utf8_encode(code, in);  // a BMP code point: at most 3 bytes
  } else {
    ef_int_to_bytes(in, 4, code);
  }
  unsigned char out[8];
  size_t n;
  fill_probe probe;
  ef_parser *p = run_one(conv, probe, general, source, in, in_len, out, sizeof(out), &n);
  if (!p) return 0;
  const bool consumed = p->remaining == 0;
  p->destroy(p);
  memo_entry e = memo_general;
  if (probe.calls == 0 && n >= 1 && n <= 4 && consumed) {
    e = n;
    for (size_t i = 0; i < n; i++) e |= static_cast<memo_entry>(out[i]) << (8 * (i + 1));
  } else if (probe.calls == 1 && n == 0 && consumed) {
    // Given to the hook: keep the character, and learn whether the general
    // path wants a byte of room before it calls the hook.
    *handed = probe.seen;
    for (unsigned i = handed->size; i < sizeof(handed->ch); i++) handed->ch[i] = 0;
    ef_parser *q = run_one(conv, probe, general, source, in, in_len, out, 0, &n);
    if (q) {
      if (probe.calls == 1 && n == 0 && q->remaining == 0 && same_char(probe.seen, *handed)) {
        e = memo_illegal;
      } else if (probe.calls == 0 && n == 0 && q->remaining == in_len) {
        e = memo_illegal | (memo_entry{1} << 8);
      }
      q->destroy(q);
    }
  }
  return e;
}

}  // namespace

void encode_memo::release(lazy_cache *c) {
  auto *m =
      reinterpret_cast<encode_memo *>(reinterpret_cast<char *>(c) - offsetof(encode_memo, link));
  m->entries.free_pages();
  m->illegal.free_pages();
  if (ef_conv *conv = m->pristine.exchange(nullptr, std::memory_order_acq_rel)) destroy_conv(conv);
}

ef_conv *encode_memo_make_pristine(encode_memo &m, ef_conv *(*ctor)(void)) {
  m.link.enlist(encode_memo::release);
  m.ctor.store(ctor, std::memory_order_relaxed);
  ef_conv *fresh;
  {
    unregistered_scope own;
    fresh = ctor();
  }
  if (!fresh) return nullptr;
  return lazy_publish(m.pristine, fresh, destroy_conv);
}

memo_entry encode_memo_fill(encode_memo &m, uint32_t code, convert_fn general, memo_source source) {
  // Filled only once the pristine converter was published, after ctor.
  ef_conv *(*ctor)(void) = m.ctor.load(std::memory_order_relaxed);
  if (!ctor || !m.entries.zeroed_page(code >> 8)) return memo_general;
  unregistered_scope own;
  ef_conv *conv = ctor();
  if (!conv) return memo_general;
  ef_char handed{};
  memo_entry e = probe_code(conv, code, general, source, &handed);
  conv->destroy(conv);
  if (!e) return memo_general;
  // The hook's character first, so that a reader who sees the entry finds it.
  if ((e & 0xFF) == memo_illegal && !m.illegal.put(code, handed)) return memo_general;
  m.entries.put(code, e);
  return e;
}

}  // namespace tessel
