// UTF-8, UTF-16 (big- and little-endian) and UTF-32 converters. Each has a
// general path that reads through ef_parser_next_char and fused paths for
// the UTF parsers of this library, which decode inline and write exactly
// the same bytes.
#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf8_conv.h>

#include "bulk/legacy_to_utf.h"
#include "bulk/to_ucs4_pages.h"
#include "unicode/utf_decode.h"

namespace tessel {
namespace {

// The converters' loops start on a cache line, so that their speed does not
// move with the size of the code placed before them.
#define TESSEL_HOT_ALIGN __attribute__((aligned(64)))

// Decoders the converters can use. The fused ones also find runs of ASCII
// characters at the parser's position, which the converters write without
// building a record per character; afterwards the parser stands where its
// next_char would have left it.
struct next_indirect {
  static constexpr unsigned unit = 0;  // no ASCII runs
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const { return p->next_char(p, ch); }
};
struct next_utf8 {
  static constexpr unsigned unit = 1;
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const {
    return utf8_decode<false>(p, ch);
  }
  // Number of ASCII bytes at cur, at most max.
  static TESSEL_INLINE size_t run(const ef_parser *p, size_t max) {
    const unsigned char *s = p->cur;
    return ombu::ascii_prefix(s, p->remaining < max ? p->remaining : max);
  }
  static TESSEL_INLINE unsigned char ascii(const ef_parser *p, size_t i) { return p->cur[i]; }
};
struct next_utf16 {
  static constexpr unsigned unit = 2;
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const {
    return utf16_decode<false>(p, ch);
  }
  static TESSEL_INLINE size_t run(const ef_parser *p, size_t max) {
    const unsigned char *s = p->cur;
    size_t units = p->remaining / 2, lim = units < max ? units : max, n = 0;
    int hi = reinterpret_cast<const utf_parser *>(p)->big_endian ? 0 : 1;
    while (n < lim && s[2 * n + hi] == 0 && s[2 * n + (1 - hi)] < 0x80) n++;
    return n;
  }
  static TESSEL_INLINE unsigned char ascii(const ef_parser *p, size_t i) {
    return p->cur[2 * i + (reinterpret_cast<const utf_parser *>(p)->big_endian ? 1 : 0)];
  }
};
struct next_utf32 {
  static constexpr unsigned unit = 4;
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const {
    return utf32_decode<false>(p, ch);
  }
  static TESSEL_INLINE size_t run(const ef_parser *p, size_t max) {
    const unsigned char *s = p->cur;
    size_t units = p->remaining / 4, lim = units < max ? units : max, n = 0;
    if (reinterpret_cast<const utf_parser *>(p)->big_endian) {
      while (n < lim && s[4 * n] == 0 && s[4 * n + 1] == 0 && s[4 * n + 2] == 0 &&
             s[4 * n + 3] < 0x80)
        n++;
    } else {
      while (n < lim && s[4 * n + 3] == 0 && s[4 * n + 2] == 0 && s[4 * n + 1] == 0 &&
             s[4 * n] < 0x80)
        n++;
    }
    return n;
  }
  static TESSEL_INLINE unsigned char ascii(const ef_parser *p, size_t i) {
    return p->cur[4 * i + (reinterpret_cast<const utf_parser *>(p)->big_endian ? 3 : 0)];
  }
};

// The code-point parser holding UCS-4 characters (4 bytes each).
struct next_codepoint_ucs4 {
  static constexpr unsigned unit = 4;
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const {
    return codepoint_next_char(p, ch);
  }
  static TESSEL_INLINE size_t run(const ef_parser *p, size_t max) {
    const unsigned char *s = p->cur;
    size_t units = p->remaining / 4, lim = units < max ? units : max, n = 0;
    while (n < lim && (s[4 * n] | s[4 * n + 1] | s[4 * n + 2]) == 0 && s[4 * n + 3] < 0x80) n++;
    return n;
  }
  static TESSEL_INLINE unsigned char ascii(const ef_parser *p, size_t i) {
    return p->cur[4 * i + 3];
  }
};

// The legacy parsers of legacy_to_utf.h: characters come through next_char
// except for the runs the fused decoder reads straight from the buffer.
template <typename Src>
struct next_legacy {
  using src = Src;
  static constexpr unsigned unit = 0;
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const { return p->next_char(p, ch); }
};
template <typename T>
struct is_legacy : std::false_type {};
template <typename Src>
struct is_legacy<next_legacy<Src>> : std::true_type {};

// Runs of the legacy parsers, converted by write.
template <typename Next, unsigned OutUnit, unsigned At, typename Write>
TESSEL_INLINE size_t legacy_run(ef_parser *p, unsigned char *dst, size_t room, Write write) {
  if constexpr (is_legacy<Next>::value) {
    return fused::run<typename Next::src, OutUnit, At>(p, dst, room, write);
  } else {
    return 0;
  }
}

// A mapped character of the general path: the direct table where it has
// the code, ef_map_to_ucs4 otherwise. Same result and return value.
TESSEL_INLINE int map_to_ucs4_cached(ef_char *u, const ef_char &ch) {
  if (ch.size == 1 || ch.size == 2) {
    if (fused_map_dir *d = fused_map_dir_of(ch.cs)) {
      uint32_t v = fused_map(d, char_code(ch));
      if (v != kNoFastMap) {
        if (v < 0x80) {
          set_ascii(u, static_cast<unsigned char>(v));
        } else {
          set_ucs4<false>(u, v);
        }
        return 1;
      }
    }
  }
  return ef_map_to_ucs4(u, &ch);
}

// Moves the parser past n ASCII units as n calls of its next_char would.
TESSEL_INLINE void skip_units(ef_parser *p, size_t n, unsigned unit) {
  p->mark_remaining = p->remaining - static_cast<uint32_t>((n - 1) * unit);
  parser_n_increment(p, n * unit);
}

// Writes a run of ASCII characters at the parser's position as units of
// out_unit bytes each (the ASCII byte at offset `at`, zeros elsewhere).
// Returns the bytes written.
template <typename Next, unsigned OutUnit, unsigned At>
TESSEL_INLINE size_t write_ascii_run(ef_parser *p, unsigned char *dst, size_t room) {
  if constexpr (Next::unit == 0) {
    return 0;
  } else {
    if (p->at_end || p->remaining < Next::unit || Next::ascii(p, 0) >= 0x80) return 0;
    size_t n = Next::run(p, room / OutUnit);
    if (n == 0) return 0;
    if constexpr (Next::unit == 1 && OutUnit == 1) {
      memcpy(dst, p->cur, n);
    } else {
      for (size_t i = 0; i < n; i++) {
        unsigned char *d = dst + i * OutUnit;
        for (unsigned k = 0; k < OutUnit; k++) d[k] = 0;
        d[At] = Next::ascii(p, i);
      }
    }
    skip_units(p, n, Next::unit);
    return n * OutUnit;
  }
}

// The common characters of a UTF source, decoded straight from the buffer:
// the bytes consumed (with *code set), or 0 for anything the parser's
// next_char must handle (long or malformed forms, byte-order marks,
// surrogates, the end of the buffer). Where this accepts, next_char gives
// the same code and consumes the same bytes.
TESSEL_INLINE unsigned simple_utf8(int, const unsigned char *s, uint32_t rem, uint32_t *code) {
  int n = ombu::utf8_step(s, rem, code);
  return n > 0 ? static_cast<unsigned>(n) : 0;
}
TESSEL_INLINE unsigned simple_utf16(int be, const unsigned char *s, uint32_t rem, uint32_t *code) {
  int n = ombu::utf16_step(s, rem, be, code);
  if (n <= 0 || *code == 0xFEFF || *code == 0xFFFE) return 0;
  return static_cast<unsigned>(n);
}
TESSEL_INLINE unsigned simple_utf32(int be, const unsigned char *s, uint32_t rem, uint32_t *code) {
  if (rem < 4) return 0;
  uint32_t v = ombu::read32(s, be);
  // A mark read in the wrong order (0xFFFE0000) is no scalar value either.
  if (v == 0xFEFF || !ombu::is_scalar_value(v)) return 0;
  *code = v;
  return 4;
}

TESSEL_INLINE unsigned simple_ucs4(int, const unsigned char *s, uint32_t rem, uint32_t *code) {
  if (rem < 4) return 0;
  *code = (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8) | s[3];
  return 4;
}

template <typename Next>
TESSEL_INLINE unsigned simple_char(int be, const unsigned char *s, uint32_t rem, uint32_t *code) {
  if constexpr (std::is_same_v<Next, next_utf8>) return simple_utf8(be, s, rem, code);
  if constexpr (std::is_same_v<Next, next_utf16>) return simple_utf16(be, s, rem, code);
  if constexpr (std::is_same_v<Next, next_utf32>) return simple_utf32(be, s, rem, code);
  if constexpr (std::is_same_v<Next, next_codepoint_ucs4>) return simple_ucs4(be, s, rem, code);
  return 0;
}

// A stop of the fused run: marked unlikely behind the UTF-8 decoder, so
// that each of its lengths runs without a taken branch; behind the
// fixed-width decoders the unmarked test gives the tighter loop.
template <typename Next>
TESSEL_INLINE bool unlikely_stop(bool stop) {
  if constexpr (std::is_same_v<Next, next_utf8>) return __builtin_expect(stop, 0);
  return stop;
}

// Converts the run of simple characters at the parser's position with
// `write(code, dst, room)` (bytes written, or 0 to leave the character to
// the general path); the parser ends where next_char would have left it.
template <typename Next, bool Utf8Out = false, typename Write>
TESSEL_INLINE size_t fused_run(ef_parser *p, unsigned char *dst, size_t room, Write write) {
  if constexpr (Next::unit == 0) {
    return 0;
  } else {
    if (p->at_end) return 0;
    const unsigned char *s = p->cur;
    uint32_t rem = p->remaining, last = 0;
    size_t filled = 0;
    // Read once: the stores into dst may alias the parser as far as the
    // compiler knows.
    int be = 1;  // code points are big-endian
    if constexpr (std::is_same_v<Next, next_utf16> || std::is_same_v<Next, next_utf32>) {
      be = reinterpret_cast<const utf_parser *>(p)->big_endian;
    }
    bool after_ascii = true;
    while (rem > 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // Wide units to UTF-8: four ASCII units at a time, tried after ASCII.
      if constexpr (Utf8Out && Next::unit >= 2) {
        constexpr unsigned U = Next::unit;
        const uint64_t mask = U == 2 ? (be ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull)
                                     : (be ? 0x80FFFFFF80FFFFFFull : 0xFFFFFF80FFFFFF80ull);
        const unsigned lo = be ? U - 1 : 0;
        while (after_ascii && rem >= 4 * U && room - filled >= 4) {
          uint64_t w[U / 2];
          memcpy(w, s, 4 * U);
          uint64_t any = w[0];
          if constexpr (U == 4) any |= w[1];
          if (any & mask) break;
          unsigned char *d = dst + filled;
          d[0] = s[lo], d[1] = s[U + lo], d[2] = s[2 * U + lo], d[3] = s[3 * U + lo];
          filled += 4;
          s += 4 * U;
          rem -= 4 * U;
          last = rem + U;
        }
        if (rem == 0) break;
      }
#endif
      uint32_t code = 0;
      unsigned len = simple_char<Next>(be, s, rem, &code);
      if (unlikely_stop<Next>(len == 0)) break;
      after_ascii = code < 0x80;
      size_t n = write(code, dst + filled, room - filled);
      if (unlikely_stop<Next>(n == 0)) break;
      filled += n;
      last = rem;
      s += len;
      rem -= len;
    }
    if (last) parser_after_run(p, s, rem, last);
    return filled;
  }
}

// Runs `body` with the decoder that matches the parser, inlined when the
// parser is one of ours.
template <typename Body>
inline size_t dispatch(ef_parser *parser, Body body) {
  switch (parser_kind_of(parser)) {
    case parser_kind::utf8:
      return body(next_utf8{});
    case parser_kind::utf16:
      return body(next_utf16{});
    case parser_kind::utf32:
      return body(next_utf32{});
    case parser_kind::codepoint:
      if (reinterpret_cast<codepoint_parser *>(parser)->cp_cs == ISO10646_UCS4)
        return body(next_codepoint_ucs4{});
      break;
    case parser_kind::iso2022:
    case parser_kind::euctw:
      if (reinterpret_cast<ef_iso2022_parser *>(parser)->gr)
        return body(next_legacy<fused::iso2022_src<false>>{});
      return body(next_legacy<fused::iso2022_src<true>>{});
    case parser_kind::sjis:
      return body(next_legacy<fused::sjis_src>{});
    case parser_kind::sjisx0213:
      return body(next_legacy<fused::sjisx0213_src>{});
    case parser_kind::gbk:
      return body(next_legacy<fused::gbk_src>{});
    case parser_kind::gb18030:
      return body(next_legacy<fused::gb18030_src>{});
    case parser_kind::uhc:
      return body(next_legacy<fused::uhc_src>{});
    case parser_kind::big5:
      return body(next_legacy<fused::big5_src>{});
    case parser_kind::big5hkscs:
      return body(next_legacy<fused::big5hkscs_src>{});
    case parser_kind::johab:
      return body(next_legacy<fused::johab_src>{});
    case parser_kind::codepage:
    case parser_kind::iscii:
      return body(next_legacy<fused::sbcs_src>{});
    default:
      break;
  }
  return body(next_indirect{});
}

// Hands an unrepresentable character to the hook. Returns false when the
// conversion must stop (the hook needs more room; the character is given
// back to the parser).
// The fused decoders leave the property of UCS-4 characters out; it is
// filled in here, so the hook sees what the parser's next_char gives.
inline bool call_illegal(ef_conv *conv, unsigned char *dst, size_t size, size_t &filled,
                         ef_parser *parser, const ef_char *ch) {
  if (!conv->illegal_char) return true;
  ef_char full_ch = *ch;
  parser_kind kind = parser_kind_of(parser);
  if (kind == parser_kind::utf8 || kind == parser_kind::utf16 || kind == parser_kind::utf32) {
    if (full_ch.cs == ISO10646_UCS4) full_ch.property = ucs_property(char_code(full_ch));
  }
  int full = 0;
  size_t n = conv->illegal_char(conv, dst + filled, size - filled, &full, &full_ch);
  if (full) {
    parser_full_reset(parser);
    return false;
  }
  filled += n;
  return true;
}

void destroy_conv(ef_conv *conv) { free_object(conv); }
void init_nothing(ef_conv *) {}

// ---- UTF-8 ----

template <typename Next>
TESSEL_HOT_ALIGN size_t utf8_convert_with(ef_conv *conv, unsigned char *dst, size_t size,
                                          ef_parser *parser, Next next) {
  size_t filled = 0;
  ef_char ch;
  for (;;) {
    filled += write_ascii_run<Next, 1, 0>(parser, dst + filled, size - filled);
    auto put = [](uint32_t v, unsigned char *d, size_t room) -> size_t {
      return ombu::utf8_put(v, d, room);  // 0 above 0x7FFFFFFF: the general path writes those
    };
    filled += fused_run<Next, true>(parser, dst + filled, size - filled, put);
    filled += legacy_run<Next, 1, 0>(parser, dst + filled, size - filled, put);
    if (!parser_next_char_skipping(parser, &ch, next)) return filled;
    if (ch.cs != US_ASCII && ch.cs != ISO10646_UCS4) {
      ef_char u;
      if (!map_to_ucs4_cached(&u, ch)) {
        if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
        continue;
      }
      ch = u;
    }
    uint32_t v = char_code(ch);
    if (v > 0x7FFFFFFF) v = 0x20;  // bit 31 set: no character, written as a space
    size_t n = ombu::utf8_put(v, dst + filled, size - filled);
    if (n == 0) {
      parser_full_reset(parser);
      return filled;
    }
    filled += n;
  }
}

TESSEL_HOT_ALIGN size_t utf8_convert(ef_conv *conv, unsigned char *dst, size_t size,
                                     ef_parser *parser) {
  return dispatch(parser,
                  [&](auto next) { return utf8_convert_with(conv, dst, size, parser, next); });
}

// ---- UTF-16 ----

template <bool BigEndian>
inline void put16(unsigned char *d, unsigned u) {
  if constexpr (BigEndian) {
    d[0] = (u >> 8) & 0xFF, d[1] = u & 0xFF;
  } else {
    d[0] = u & 0xFF, d[1] = (u >> 8) & 0xFF;
  }
}

template <bool BigEndian, typename Next>
TESSEL_HOT_ALIGN size_t utf16_convert_with(ef_conv *conv, unsigned char *dst, size_t size,
                                           ef_parser *parser, Next next) {
  size_t filled = 0;
  ef_char ch;
  for (;;) {
    filled += write_ascii_run < Next, 2, BigEndian ? 1 : 0 > (parser, dst + filled, size - filled);
    auto put = [](uint32_t c, unsigned char *d, size_t room) -> size_t {
      if (__builtin_expect(c < 0x10000, 1)) {
        if (room < 2) return 0;
        put16<BigEndian>(d, c);
        return 2;
      }
      if (c > 0x10FFFF || room < 4) return 0;
      put16<BigEndian>(d, ombu::utf16_high_of(c));
      put16<BigEndian>(d + 2, ombu::utf16_low_of(c));
      return 4;
    };
    filled += fused_run<Next>(parser, dst + filled, size - filled, put);
    filled += legacy_run < Next, 2, BigEndian ? 1 : 0 > (parser, dst + filled, size - filled, put);
    if (!parser_next_char_skipping(parser, &ch, next)) break;
    uint32_t c;
    if (ch.cs == US_ASCII) {
      c = ch.ch[0];
    } else {
      if (ch.cs != ISO10646_UCS4) {
        ef_char u;
        // A mapping may give US_ASCII (JIS X 0201 Roman): written as such.
        if (!map_to_ucs4_cached(&u, ch) || (u.cs != ISO10646_UCS4 && u.cs != US_ASCII)) {
          if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
          continue;
        }
        c = char_code(u);
      } else {
        c = char_code(ch);
      }
      if (c > 0x10FFFF) {
        if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
        continue;
      }
    }
    if (c >= 0x10000) {
      if (size - filled < 4) {
        parser_full_reset(parser);
        return filled;
      }
      put16<BigEndian>(dst + filled, ombu::utf16_high_of(c));
      put16<BigEndian>(dst + filled + 2, ombu::utf16_low_of(c));
      filled += 4;
    } else {
      if (size - filled < 2) {
        parser_full_reset(parser);
        return filled;
      }
      put16<BigEndian>(dst + filled, c);
      filled += 2;
    }
  }
  return filled;
}

TESSEL_HOT_ALIGN size_t utf16_convert(ef_conv *conv, unsigned char *dst, size_t size,
                                      ef_parser *parser) {
  return dispatch(
      parser, [&](auto next) { return utf16_convert_with<true>(conv, dst, size, parser, next); });
}
TESSEL_HOT_ALIGN size_t utf16le_convert(ef_conv *conv, unsigned char *dst, size_t size,
                                        ef_parser *parser) {
  return dispatch(
      parser, [&](auto next) { return utf16_convert_with<false>(conv, dst, size, parser, next); });
}

// ---- UTF-32 ----

struct utf32_conv {
  ef_conv base;
  int at_start;  // the byte-order mark is still to be written
};

void utf32_init(ef_conv *conv) { reinterpret_cast<utf32_conv *>(conv)->at_start = 1; }

inline void put32(unsigned char *d, uint32_t v) {
  d[0] = (v >> 24) & 0xFF, d[1] = (v >> 16) & 0xFF, d[2] = (v >> 8) & 0xFF, d[3] = v & 0xFF;
}

template <typename Next>
TESSEL_HOT_ALIGN size_t utf32_convert_with(ef_conv *conv, unsigned char *dst, size_t size,
                                           ef_parser *parser, Next next) {
  utf32_conv *c32 = reinterpret_cast<utf32_conv *>(conv);
  size_t filled = 0;
  if (c32->at_start) {
    if (size < 4) return 0;
    put32(dst, 0xFEFF);
    filled = 4;
    c32->at_start = 0;
  }
  ef_char ch;
  while (size - filled >= 4) {
    filled += write_ascii_run<Next, 4, 3>(parser, dst + filled, size - filled);
    auto put = [](uint32_t v, unsigned char *d, size_t room) -> size_t {
      if (unlikely_stop<Next>(room < 4)) return 0;  // a full buffer
      put32(d, v);
      return 4;
    };
    filled += fused_run<Next>(parser, dst + filled, size - filled, put);
    filled += legacy_run<Next, 4, 3>(parser, dst + filled, size - filled, put);
    if (size - filled < 4 || !parser_next_char_skipping(parser, &ch, next)) break;
    uint32_t v;
    if (ch.cs == US_ASCII) {
      v = ch.ch[0];
    } else if (ch.cs == ISO10646_UCS4) {
      v = char_code(ch);
    } else {
      ef_char u;
      if (!map_to_ucs4_cached(&u, ch)) {
        if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
        continue;
      }
      v = char_code(u);
    }
    put32(dst + filled, v);
    filled += 4;
  }
  return filled;
}

TESSEL_HOT_ALIGN size_t utf32_convert(ef_conv *conv, unsigned char *dst, size_t size,
                                      ef_parser *parser) {
  return dispatch(parser,
                  [&](auto next) { return utf32_convert_with(conv, dst, size, parser, next); });
}

ef_conv *new_conv(size_t (*convert)(ef_conv *, unsigned char *, size_t, ef_parser *),
                  ombu::mem_site site = ombu::mem_site::here()) {
  ef_conv *c = alloc_object<ef_conv>(site);
  if (!c) return nullptr;
  c->init = init_nothing;
  c->destroy = destroy_conv;
  c->convert = convert;
  c->illegal_char = nullptr;
  return c;
}

}  // namespace
}  // namespace tessel

using namespace tessel;

extern "C" {

EF_EXPORT ef_conv *ef_utf8_conv_new(void) { return new_conv(utf8_convert); }
EF_EXPORT ef_conv *ef_utf16_conv_new(void) { return new_conv(utf16_convert); }
EF_EXPORT ef_conv *ef_utf16le_conv_new(void) { return new_conv(utf16le_convert); }

EF_EXPORT ef_conv *ef_utf32_conv_new(void) {
  utf32_conv *c = alloc_object<utf32_conv>();
  if (!c) return nullptr;
  c->base.init = utf32_init;
  c->base.destroy = destroy_conv;
  c->base.convert = utf32_convert;
  c->base.illegal_char = nullptr;
  c->at_start = 1;
  return &c->base;
}

}  // extern "C"
