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

#include "utf_decode.h"

namespace tessel {
namespace {

// Turns the characters a parser delivers into UTF-8, UTF-16 or UTF-32 bytes in the caller's buffer
// and returns the number of bytes written. Each convert function goes through dispatch, which
// picks a decoder type and runs the conversion loop built for it. The loop maps characters that
// are neither ASCII nor UCS-4 to UCS-4 and offers those it cannot write to the illegal_char hook.
// A character that was read but does not fit is given back to the parser, so a later call can
// resume with it. Only the UTF-32 converter keeps state of its own between calls.
struct next_indirect {
  int operator()(ef_parser *p, ef_char *ch) const { return p->next_char(p, ch); }
};
struct next_utf8 {
  int operator()(ef_parser *p, ef_char *ch) const { return utf8_decode(p, ch); }
};
struct next_utf16 {
  int operator()(ef_parser *p, ef_char *ch) const { return utf16_decode(p, ch); }
};
struct next_utf32 {
  int operator()(ef_parser *p, ef_char *ch) const { return utf32_decode(p, ch); }
};

// Runs `body` with the decoder that matches the parser, inlined when the
// parser is one of ours.
template <typename Body>
inline size_t dispatch(ef_parser *parser, Body body) {
  // The parser is recognised by its next_char pointer. Each decoder is a distinct type, so body is
  // compiled once per decoder; a parser with any other next_char takes the indirect call.
  if (parser->next_char == utf8_next_char) return body(next_utf8{});
  if (parser->next_char == utf16_next_char) return body(next_utf16{});
  if (parser->next_char == utf32_next_char) return body(next_utf32{});
  return body(next_indirect{});
}

// Hands an unrepresentable character to the hook. Returns false when the
// conversion must stop (the hook needs more room; the character is given
// back to the parser).
inline bool call_illegal(ef_conv *conv, unsigned char *dst, size_t size, size_t &filled,
                         ef_parser *parser, const ef_char *ch) {
  // Without a hook the character is dropped and the conversion goes on.
  if (!conv->illegal_char) return true;
  int full = 0;
  // The hook writes at the current output position. Its result is added to filled unchecked, so it
  // must not exceed the room passed in: the callers compute size - filled unsigned.
  size_t n = conv->illegal_char(conv, dst + filled, size - filled, &full, ch);
  if (full) {
    parser_full_reset(parser);
    return false;
  }
  filled += n;
  return true;
}

// Also serves utf32_conv: base is its first member, so the ef_conv pointer is the address of the
// whole object.
void destroy_conv(ef_conv *conv) { free(conv); }
void init_nothing(ef_conv *) {}

// ---- UTF-8 ----

inline unsigned utf8_len(uint32_t v) {
  if (v <= 0x7F) return 1;
  if (v <= 0x7FF) return 2;
  if (v <= 0xFFFF) return 3;
  if (v <= 0x1FFFFF) return 4;
  if (v <= 0x3FFFFFF) return 5;
  if (v <= 0x7FFFFFFF) return 6;
  return 1;  // bit 31 set: written as a space
}

// Fills the continuation bytes from the last to the first, six bits each, and leaves the top bits
// for the lead byte. U+20AC with n = 3 gives AC, then 82, then E0 | 2 = E2, so E2 82 AC. n must
// come from utf8_len(v), or the leftover bits would spill into the lead's length marker.
inline void utf8_write(unsigned char *d, uint32_t v, unsigned n) {
  static constexpr unsigned char lead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  if (n == 1) {
    d[0] = v > 0x7FFFFFFF ? 0x20 : static_cast<unsigned char>(v);
    return;
  }
  for (unsigned i = n - 1; i > 0; i--) {
    d[i] = 0x80 | (v & 0x3F);
    v >>= 6;
  }
  d[0] = static_cast<unsigned char>(lead[n] | v);
}

template <typename Next>
size_t utf8_convert_with(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser, Next next) {
  size_t filled = 0;
  ef_char ch;
  for (;;) {
    // Runs of ASCII straight from the buffer: the same bytes the general
    // path writes, without building a record per byte.
    if constexpr (std::is_same_v<Next, next_utf8>) {
      if (!parser->at_end) {
        size_t room = size - filled;
        size_t avail = parser->remaining;
        size_t n = 0, lim = room < avail ? room : avail;
        const unsigned char *s = parser->cur;
        while (n < lim && s[n] < 0x80) n++;
        if (n > 0) {
          memcpy(dst + filled, s, n);
          filled += n;
          // Sets the mark as if the run's last byte had been read on its own. With 20 bytes
          // remaining and a run of 5, the mark is 16 and 15 remain afterwards. It has to be
          // computed before the increment changes remaining.
          parser->mark_remaining = parser->remaining - static_cast<uint32_t>(n - 1);
          parser_n_increment(parser, n);
          // The output is exactly full and no further character has been read, so nothing needs
          // giving back.
          if (n == room) return filled;
        }
      }
    }
    if (!parser_next_char_skipping(parser, &ch, next)) return filled;
    // ASCII and UCS-4 bytes already hold the code point value. ch is replaced only after a
    // successful mapping, so the hook sees the character in its original charset.
    if (ch.cs != US_ASCII && ch.cs != ISO10646_UCS4) {
      ef_char u;
      if (!ef_map_to_ucs4(&u, &ch)) {
        if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
        continue;
      }
      ch = u;
    }
    uint32_t v = ef_bytes_to_int(ch.ch, ch.size);
    unsigned n = utf8_len(v);
    // Checked before writing, so a sequence is never split between two buffers.
    if (n > size - filled) {
      parser_full_reset(parser);
      return filled;
    }
    utf8_write(dst + filled, v, n);
    filled += n;
  }
}

size_t utf8_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  return dispatch(parser, [&](auto next) { return utf8_convert_with(conv, dst, size, parser, next); });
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
size_t utf16_convert_with(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser, Next next) {
  size_t filled = 0;
  ef_char ch;
  while (parser_next_char_skipping(parser, &ch, next)) {
    uint32_t c;
    if (ch.cs == US_ASCII) {
      c = ch.ch[0];
    } else {
      if (ch.cs != ISO10646_UCS4) {
        ef_char u;
        // A mapping may give US_ASCII (JIS X 0201 Roman): written as such.
        if (!ef_map_to_ucs4(&u, &ch) || (u.cs != ISO10646_UCS4 && u.cs != US_ASCII)) {
          if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
          continue;
        }
        c = ef_bytes_to_int(u.ch, u.size);
      } else {
        c = ef_bytes_to_int(ch.ch, ch.size);
      }
      // Surrogate pairs reach no further than U+10FFFF. The hook gets ch as it was read, even when
      // the value came from a mapping.
      if (c > 0x10FFFF) {
        if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
        continue;
      }
    }
    if (c >= 0x10000) {
      // Both halves must fit, so a pair is never split across calls.
      if (size - filled < 4) {
        parser_full_reset(parser);
        return filled;
      }
      // U+1F600 leaves 0xF600 after the subtraction; its top bits 0x3D give D83D and its low ten
      // bits 0x200 give DE00. The low half can mask c directly because 0x10000 has no bits in that
      // range.
      put16<BigEndian>(dst + filled, 0xD800 + ((c - 0x10000) >> 10));
      put16<BigEndian>(dst + filled + 2, 0xDC00 + (c & 0x3FF));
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

size_t utf16_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  return dispatch(parser, [&](auto next) { return utf16_convert_with<true>(conv, dst, size, parser, next); });
}
size_t utf16le_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  return dispatch(parser, [&](auto next) { return utf16_convert_with<false>(conv, dst, size, parser, next); });
}

// ---- UTF-32 ----

struct utf32_conv {
  ef_conv base;
  int at_start;  // the byte-order mark is still to be written
};

// Rearms the mark, so the next conversion after init begins with it again.
void utf32_init(ef_conv *conv) { reinterpret_cast<utf32_conv *>(conv)->at_start = 1; }

inline void put32(unsigned char *d, uint32_t v) {
  d[0] = (v >> 24) & 0xFF, d[1] = (v >> 16) & 0xFF, d[2] = (v >> 8) & 0xFF, d[3] = v & 0xFF;
}

template <typename Next>
size_t utf32_convert_with(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser, Next next) {
  utf32_conv *c32 = reinterpret_cast<utf32_conv *>(conv);
  size_t filled = 0;
  if (c32->at_start) {
    // at_start stays set, so the mark is tried again on the next call.
    if (size < 4) return 0;
    // put32 stores the high byte first, so the mark is 00 00 FE FF and the output is big-endian.
    put32(dst, 0xFEFF);
    filled = 4;
    c32->at_start = 0;
  }
  ef_char ch;
  // Every character takes four bytes, so checking the room before reading means none has to be
  // given back here; only a hook that reports full does that.
  while (size - filled >= 4) {
    if (!parser_next_char_skipping(parser, &ch, next)) break;
    uint32_t v;
    if (ch.cs == US_ASCII) {
      v = ch.ch[0];
    } else if (ch.cs == ISO10646_UCS4) {
      v = ef_bytes_to_int(ch.ch, ch.size);
    } else {
      ef_char u;
      if (!ef_map_to_ucs4(&u, &ch)) {
        if (!call_illegal(conv, dst, size, filled, parser, &ch)) return filled;
        continue;
      }
      v = ef_bytes_to_int(u.ch, u.size);
    }
    put32(dst + filled, v);
    filled += 4;
  }
  return filled;
}

size_t utf32_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  return dispatch(parser, [&](auto next) { return utf32_convert_with(conv, dst, size, parser, next); });
}

// Shared by the converters that keep no state of their own, which differ only in the convert
// function.
ef_conv *new_conv(size_t (*convert)(ef_conv *, unsigned char *, size_t, ef_parser *)) {
  ef_conv *c = alloc_object<ef_conv>();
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
  // Lets a new converter write its mark even if init is not called first.
  c->at_start = 1;
  return &c->base;
}

}  // extern "C"
