// The ISO 2022 decoding engine: control functions and escape sequences,
// the invocation of G0..G3 into GL and GR, and the assembly of characters
// from the units of one set.
#include <stdlib.h>
#include <string.h>

#include <tessel/ef_iso2022_parser.h>

#include "core/parser_base.h"
#include "iso2022/iso2022_parser_internal.h"
#include "iso2022/iso2022_plain_step.h"

static_assert(sizeof(int32_t) == 4, "designation slots are 32-bit");
static_assert(offsetof(ef_iso2022_parser, parser) == 0, "ef_iso2022_parser layout");
static_assert(offsetof(ef_iso2022_parser, gl) == sizeof(ef_parser), "ef_iso2022_parser layout");
static_assert(offsetof(ef_iso2022_parser, gr) == sizeof(ef_parser) + sizeof(void *),
              "ef_iso2022_parser layout");
static_assert(offsetof(ef_iso2022_parser, g0) == sizeof(ef_parser) + 2 * sizeof(void *),
              "ef_iso2022_parser layout");
static_assert(offsetof(ef_iso2022_parser, g3) == offsetof(ef_iso2022_parser, g0) + 12,
              "ef_iso2022_parser layout");
static_assert(offsetof(ef_iso2022_parser, non_iso2022_cs) == offsetof(ef_iso2022_parser, g0) + 16,
              "ef_iso2022_parser layout");
static_assert(offsetof(ef_iso2022_parser, so_dec_special) ==
                  offsetof(ef_iso2022_parser, non_iso2022_cs) + 4,
              "ef_iso2022_parser layout");
static_assert(offsetof(ef_iso2022_parser, single_shifted) ==
                  offsetof(ef_iso2022_parser, so_dec_special) + 1,
              "ef_iso2022_parser layout");

namespace tessel {
namespace {

// SO invokes this slot instead of G1 after ESC ) 0. It is never written.
int32_t dec_special_slot = DEC_SPECIAL;

inline bool is_94_type(int32_t cs) {
  int low = cs & 0xFF;
  return low <= 0x4E || (low >= 0x80 && low <= 0x9F);
}

inline int16_t unit_cs(int32_t slot) { return static_cast<int16_t>(slot & 0xFFFF); }

inline void append(ef_char *ch, unsigned char b) {
  if (ch->size < 4) ch->ch[ch->size++] = b;
}

inline iso2022_parser_obj *engine_of(ef_iso2022_parser *p) {
  return reinterpret_cast<iso2022_parser_obj *>(p);
}

inline void mark(ef_iso2022_parser *p) {
  parser_mark(&p->parser);
  if (auto save = engine_of(p)->save) save(p);
}
inline void reset(ef_iso2022_parser *p) { iso2022_parser_reset_to_mark(p); }

inline const unsigned char *mark_position(const ef_parser *bp) {
  return bp->cur - (bp->mark_remaining - bp->remaining);
}

// Results of the control-function reader.
enum control_result { kConsumed, kFailed };

// The sequence or the buffer ended before the sequence did: everything goes
// back to the mark (the ESC) and waits for more input.
inline control_result incomplete(ef_iso2022_parser *p) {
  reset(p);
  p->parser.at_end = 1;
  return kFailed;
}

// A malformed byte: what precedes it is consumed and the read fails on
// it, so that the skipping reader discards it too and resumes right after
// it (stepping past it here as well would lose the byte after it, and
// only when it is not the last byte of a buffer).
inline control_result consume_and_fail(ef_iso2022_parser *) { return kFailed; }

// single_shifted records how the shift came: ESC N or ESC O (7-bit), or
// the C1 bytes SS2 and SS3, after which only GR bytes belong to the
// character.
constexpr unsigned char kShiftedBy7Bit = 1;
constexpr unsigned char kShiftedByC1 = 2;

inline void single_shift(ef_iso2022_parser *p, ef_char *ch, int32_t slot, unsigned char how) {
  ch->cs = unit_cs(slot);
  p->single_shifted = how;
}

// Reads the final byte of a designation (after the intermediates, with the
// position on the last intermediate). One SP before it is skipped. On
// success the position is on the final byte, not yet consumed.
inline bool read_final(ef_iso2022_parser *p, unsigned char *f, control_result *fail) {
  ef_parser *bp = &p->parser;
  if (!parser_increment(bp)) {
    *fail = incomplete(p);
    return false;
  }
  if (*bp->cur == 0x20 && !parser_increment(bp)) {
    *fail = incomplete(p);
    return false;
  }
  *f = *bp->cur;
  if (*f < 0x30 || *f > 0x7E) {
    *fail = consume_and_fail(p);
    return false;
  }
  return true;
}

int32_t *slot_of(ef_iso2022_parser *p, int index) {
  switch (index) {
    case 0:
      return &p->g0;
    case 1:
      return &p->g1;
    case 2:
      return &p->g2;
    default:
      return &p->g3;
  }
}

// ESC has been marked at the current position. Interprets one escape
// sequence (with the revision announcer ESC & @ before a designation).
control_result escape(ef_iso2022_parser *p, ef_char *ch) {
  ef_parser *bp = &p->parser;
  int32_t revision = 0;
  for (;;) {
    if (!parser_increment(bp)) return incomplete(p);
    unsigned char i1 = *bp->cur;
    if (i1 < 0x20 || i1 > 0x2F) {
      switch (i1) {
        case 'N':  // SS2, SS3
        case 'O':
          single_shift(p, ch, *slot_of(p, 2 + (i1 - 'N')), kShiftedBy7Bit);
          break;
        case 'n':  // LS2, LS3: G2, G3 into GL
        case 'o':
          p->gl = slot_of(p, 2 + (i1 - 'n'));
          break;
        case '~':  // LS1R, LS2R, LS3R: G1, G2, G3 into GR
        case '}':
        case '|':
          p->gr = slot_of(p, 1 + ('~' - i1));
          break;
        default:
          // Not an ISO 2022 sequence: the ESC is left for the caller.
          reset(p);
          return kFailed;
      }
      parser_increment(bp);
      return kConsumed;
    }

    unsigned char f;
    control_result fail = kFailed;
    switch (i1) {
      case '&':
        if (!parser_increment(bp)) return incomplete(p);
        if (*bp->cur != '@') return consume_and_fail(p);
        if (!parser_increment(bp)) return incomplete(p);
        if (*bp->cur != kIsoESC) return consume_and_fail(p);
        revision = 0x100;
        continue;  // the designation that follows is revised

      case '(':
      case ')':
      case '*':
      case '+': {
        if (!read_final(p, &f, &fail)) return fail;
        int index = i1 - '(';
        if (index == 1) {
          if (f == '0') {
            p->so_dec_special = 1;
            break;
          }
          p->so_dec_special = 0;
        }
        *slot_of(p, index) = (f - 0x30) + revision;
        break;
      }

      case '-':
      case '.':
      case '/': {
        if (!read_final(p, &f, &fail)) return fail;
        int index = i1 - ',';
        if (index == 1) p->so_dec_special = 0;
        *slot_of(p, index) = (f + 0x10) + revision;
        break;
      }

      case '$': {
        if (!parser_increment(bp)) return incomplete(p);
        unsigned char i2 = *bp->cur;
        int index = 0;
        bool multi96 = false;
        if (i2 >= '(' && i2 <= '+') {
          index = i2 - '(';
        } else if (i2 >= '-' && i2 <= '/') {
          index = i2 - ',';
          multi96 = true;
        } else if (i2 > 0x20 && i2 <= 0x2F) {
          reset(p);  // unknown intermediate
          return kFailed;
        } else {
          // ESC $ F (or ESC $ SP F): G0, the final byte is here.
          bp->cur--;
          bp->remaining++;
        }
        if (!read_final(p, &f, &fail)) return fail;
        if (index == 1) p->so_dec_special = 0;
        *slot_of(p, index) = multi96 ? CS_UNKNOWN + revision : (f + 0x40) + revision;
        break;
      }

      case '%': {
        if (!parser_increment(bp)) return incomplete(p);
        int32_t cs;
        if (*bp->cur == '/') {
          if (!read_final(p, &f, &fail)) return fail;
          cs = f + 0x70;
        } else {
          bp->cur--;
          bp->remaining++;
          if (!read_final(p, &f, &fail)) return fail;
          cs = f + 0x60;
        }
        if (!parser_increment(bp)) return kConsumed;  // ends here: retried with more input
        if (p->non_iso2022_start) {
          p->non_iso2022_cs = cs;
          if (!p->non_iso2022_start(p)) {
            p->non_iso2022_cs = -1;
            return kFailed;
          }
        }
        return kConsumed;
      }

      default:
        reset(p);  // unknown intermediate
        return kFailed;
    }
    parser_increment(bp);  // the final byte
    return kConsumed;
  }
}

// A byte of a half that nothing is invoked into, or 0xA0 or 0xFF under a
// 94-type set in GR: it becomes no character. Before a character it is
// dropped and reported, and the mark moves past it (it is consumed for
// good); inside one it breaks the character, and false is returned with
// the byte consumed.
inline bool drop_byte(ef_iso2022_parser *p, const ef_char *ch) {
  ef_parser *bp = &p->parser;
  if (ch->size > 0 || p->single_shifted) {
    parser_increment(bp);
    return false;
  }
  report_skip(bp, bp->cur, 1);
  parser_increment(bp);
  mark(p);
  return true;
}

// Results of read_unit besides 1 (a unit appended).
constexpr int kNoUnit = 0;    // none could be read; position given back to the mark
constexpr int kRestart = -1;  // a control function follows a partial character

// Appends one unit (one byte of a character) to ch, interpreting any
// control functions before it.
int read_unit(ef_iso2022_parser *p, ef_char *ch) {
  ef_parser *bp = &p->parser;
  for (;;) {
    if (bp->at_end || bp->remaining == 0) {
      reset(p);
      bp->at_end = 1;
      ch->size = 0;
      return kNoUnit;
    }

    if (p->non_iso2022_cs != -1 && (p->non_iso2022_cs & 0xFF) > 0x9F) {
      if (p->non_iso2022_next && p->non_iso2022_next(p, ch)) return 1;
      p->non_iso2022_cs = -1;
      if (bp->at_end) {
        reset(p);
        ch->size = 0;
        return kNoUnit;
      }
    }

    unsigned char b = *bp->cur;
    if (is_iso2022_control_function(b) && p->non_iso2022_start != iso2022_plain_start) {
      // A control function breaks a character begun before it (by a
      // single shift or some of its bytes): that much is dropped and the
      // function read anew as the start of the next character. Control
      // functions before a character are consumed with it; the mark moves
      // to each of them.
      if (ch->size > 0 || p->single_shifted) return kRestart;
      mark(p);
      control_result r;
      if (b == kIsoESC) {
        r = escape(p, ch);
      } else {
        r = kConsumed;
        if (b == kIsoSI)
          p->gl = &p->g0;
        else if (b == kIsoSO)
          p->gl = p->so_dec_special ? &dec_special_slot : &p->g1;
        else
          single_shift(p, ch, b == kIsoSS2 ? p->g2 : p->g3, kShiftedByC1);
        parser_increment(bp);
      }
      if (r == kFailed) {
        // A malformed sequence consumed up to the byte that broke it: those
        // bytes are lost (the skipping reader reports the byte itself).
        if (!bp->at_end) report_skip(bp, mark_position(bp), bp->mark_remaining - bp->remaining);
        ch->size = 0;
        return kNoUnit;
      }
      continue;
    }

    if (p->single_shifted) {
      // The single shift calls one character of graphic bytes (GR bytes
      // after SS2 and SS3) from a slot that holds a set. Any other byte, or
      // a slot without a set, breaks it: the shift and what was read after
      // it are dropped, and the byte is read anew (EUC-JP 8E 41 is "A").
      bool graphic = p->single_shifted == kShiftedByC1 ? b >= 0xA0 : (b & 0x7F) >= 0x20;
      if (!graphic || ef_charset_char_len(ch->cs) == 0) return kRestart;
      append(ch, b & 0x7F);  // the single shift chose the charset
    } else if ((b & 0x7F) <= 0x1F) {
      append(ch, b);
      ch->cs = US_ASCII;
    } else if (b >= 0xA0) {
      if (!p->gr || (is_94_type(*p->gr) && (b == 0xA0 || b == 0xFF))) {
        if (!drop_byte(p, ch)) return kRestart;
        continue;
      }
      append(ch, b & 0x7F);
      ch->cs = unit_cs(*p->gr);
    } else {
      if (!p->gl) {
        if (!drop_byte(p, ch)) return kRestart;
        continue;
      }
      append(ch, b);
      ch->cs = (is_94_type(*p->gl) && (b == 0x20 || b == 0x7F)) ? static_cast<int16_t>(US_ASCII)
                                                                : unit_cs(*p->gl);
    }
    parser_increment(bp);
    return 1;
  }
}

inline __attribute__((always_inline)) unsigned char property_of(const ef_char *ch) {
  if (ch->cs == JISX0213_2000_1) {
    if (ch->ch[0] != 0x2B) return 0;
    unsigned char c = ch->ch[1];
    if (c == 0x52 || c == 0x57 || (c >= 0x59 && c <= 0x5F) || (c >= 0x67 && c <= 0x70) ||
        (c >= 0x72 && c <= 0x7E))
      return EF_PROP_COMBINING;
  } else if (ch->cs == TIS620_2533) {
    unsigned char c = ch->ch[0];
    if (c == 0x51 || (c >= 0x54 && c <= 0x5A) || (c >= 0x67 && c <= 0x6E)) return EF_PROP_COMBINING;
  }
  return 0;
}

}  // namespace

void iso2022_parser_mark(ef_iso2022_parser *p) { mark(p); }

void iso2022_parser_reset_to_mark(ef_iso2022_parser *p) {
  parser_reset(&p->parser);
  if (auto restore = engine_of(p)->restore) restore(p);
}

void iso2022_parser_reset(ef_iso2022_parser *p, const iso2022_initial &init) {
  ef_parser_init(&p->parser);
  p->g0 = init.g0;
  p->g1 = init.g1;
  p->g2 = init.g2;
  p->g3 = init.g3;
  p->gl = init.gl < 0 ? nullptr : slot_of(p, init.gl);
  p->gr = init.gr < 0 ? nullptr : slot_of(p, init.gr);
  p->non_iso2022_cs = -1;
  p->so_dec_special = 0;
  p->single_shifted = 0;
  iso2022_pair(p).at = nullptr;
}

void iso2022_parser_set_input(ef_parser *parser, const unsigned char *bytes, size_t len) {
  jisx0213_new_input(iso2022_pair(reinterpret_cast<ef_iso2022_parser *>(parser)), bytes, len);
  parser_set_input(parser, bytes, len);
}

int iso2022_plain_start(ef_iso2022_parser *) { return 0; }

namespace {

// A JIS X 0213 plane-1 character just read that stands for a pair code:
// its base is delivered now, its mark by the next call.
inline void split_pair(ef_iso2022_parser *p, ef_char *ch) {
  if (ch->cs == JISX0213_2000_1 && ch->size == 2)
    jisx0213_split_pair(iso2022_pair(p), &p->parser, ch);
}

// The plain step's reader over the engine's own record: the halves as the
// slots hold them now, the character written into ch and the position
// marked on it.
struct engine_reader {
  ef_iso2022_parser *p;
  ef_char *ch;
  bool shifted = false;
  int16_t cs = US_ASCII;  // the set of the character taken
  TESSEL_STEP_INLINE unsigned gl_width() const { return p->gl ? plain_width(*p->gl) : 0; }
  TESSEL_STEP_INLINE unsigned gr_width() const { return p->gr ? plain_width(*p->gr) : 0; }
  TESSEL_STEP_INLINE bool gl_ascii() const { return p->gl && *p->gl == US_ASCII; }
  TESSEL_STEP_INLINE bool sp_ascii() const { return p->gl && plain_sp_ascii(*p->gl); }
  TESSEL_STEP_INLINE unsigned shifted_width(plain_half h) const {
    return ef_charset_char_len(unit_cs(h == plain_half::ss2 ? p->g2 : p->g3));
  }
  TESSEL_STEP_INLINE bool put(plain_half h, unsigned size, uint32_t code) {
    switch (h) {
      case plain_half::ascii:
        cs = US_ASCII;
        break;
      case plain_half::gl:
        cs = unit_cs(*p->gl);
        break;
      case plain_half::gr:
        cs = unit_cs(*p->gr);
        break;
      default:
        cs = unit_cs(h == plain_half::ss2 ? p->g2 : p->g3);
        shifted = true;
        break;
    }
    mark(p);  // the character begins here
    ch->ch[0] = static_cast<unsigned char>(code >> (8 * (size - 1)));
    ch->ch[1] = size >= 2 ? static_cast<unsigned char>(code >> (8 * (size - 2))) : 0;
    ch->ch[2] = size >= 3 ? static_cast<unsigned char>(code) : 0;
    ch->ch[3] = 0;
    ch->size = static_cast<unsigned char>(size);
    ch->cs = cs;
    return true;
  }
};

// The plain state, read by the plain step; gives exactly what the general
// path gives, and 0 leaves everything to it.
TESSEL_STEP_INLINE int next_char_direct(ef_iso2022_parser *p, ef_char *ch) {
  ef_parser *bp = &p->parser;
  if (bp->at_end || p->non_iso2022_cs != -1) return 0;
  engine_reader r{p, ch};
  unsigned n = iso2022_plain_step(bp->cur, bp->remaining, r);
  if (n == 0) return 0;
  p->single_shifted = r.shifted ? kShiftedByC1 : 0;  // as the general loop leaves it
  ch->property = 0;
  if (n == 1) {
    parser_increment(bp);
  } else {
    parser_n_increment(bp, n);
  }
  if (__builtin_expect(r.cs == JISX0213_2000_1 || r.cs == TIS620_2533, 0)) {
    ch->property = property_of(ch);
    split_pair(p, ch);
  }
  return 1;
}

// The general path: control functions, broken characters, and what the
// plain step leaves.
__attribute__((noinline)) int next_char_general(ef_iso2022_parser *p, ef_char *ch) {
  ef_parser *parser = &p->parser;
  for (;;) {
    p->single_shifted = 0;
    memset(ch, 0, sizeof(*ch));
    mark(p);
    int first = read_unit(p, ch);
    if (first == kNoUnit) return 0;
    if (first == kRestart) {
      // A single shift broken by a control function right after it, or by
      // a byte it cannot call.
      report_skip(parser, mark_position(parser), parser->mark_remaining - parser->remaining);
      continue;
    }

    // Where the character began: its single shift, or its first unit
    // (designations and shifts before it have taken effect and are kept).
    const unsigned char *start = p->single_shifted ? mark_position(parser) : parser->cur - 1;
    int cs = ch->cs;
    unsigned int n = ef_charset_char_len(cs);
    if (n == 0) {
      // A set of unknown length: the unit is dropped.
      report_skip(parser, start, static_cast<size_t>(parser->cur - start));
      continue;
    }

    bool broken = false;
    while (ch->size < n) {
      int r = read_unit(p, ch);
      if (r == kNoUnit) return 0;
      if (r == kRestart) {
        // A control function drops what was read before it; a byte that
        // becomes no character drops it with itself.
        broken = true;
        break;
      }
      if (ch->cs != cs) {
        // A unit of another set ends the broken character and begins the
        // next one: only the part before it is dropped. (A unit always
        // comes from one byte; one of an extended segment is left dropped.)
        if (p->non_iso2022_cs == -1) {
          parser->cur--;
          parser->remaining++;
          parser->at_end = 0;
        }
        broken = true;
        break;
      }
    }
    if (broken) {
      report_skip(parser, start, static_cast<size_t>(parser->cur - start));
      continue;
    }

    ch->property = property_of(ch);
    split_pair(p, ch);
    return 1;
  }
}

}  // namespace

int iso2022_parser_next_char(ef_parser *parser, ef_char *ch) {
  auto *p = reinterpret_cast<ef_iso2022_parser *>(parser);
  if (parser->remaining == 0) return 0;
  jisx0213_pending &pair = iso2022_pair(p);
  if (jisx0213_mark_due(pair, parser)) {
    mark(p);
    p->single_shifted = 0;
    return jisx0213_deliver_mark(pair, parser, ch);
  }
  if (next_char_direct(p, ch)) return 1;
  return next_char_general(p, ch);
}

}  // namespace tessel

EF_EXPORT ef_parser *ef_iso2022_parser_new(void) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN,
                                                               CS_UNKNOWN, -1, -1}>();
}
