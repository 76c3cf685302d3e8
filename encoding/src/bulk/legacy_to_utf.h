// Fused decoding of the legacy parsers for the UTF converters: a converter
// that recognises its parser (by its kind: the ISO 2022 engine in a plain
// state, GBK, GB 18030, UHC, Big5, Shift_JIS, Johab, the code pages and
// ISCII) reads the common characters straight from the buffer and maps them
// through the direct tables of to_ucs4_pages.h. Every family is read
// through its decoding step (iso2022/iso2022_plain_step.h, mbcs/*_step.h,
// sbcs/sbcs_step.h), the very rule of its parser's next_char; the one
// generic loop (run) takes a source per family. A source accepts only what
// the parser's next_char would return at that position with the same bytes
// consumed, and gives the UCS-4 code the general path would write; anything
// else (control functions, malformed or cut bytes, codes without a direct
// mapping) returns 0 and is left to the general path.
#ifndef TESSEL_LEGACY_TO_UTF_H
#define TESSEL_LEGACY_TO_UTF_H

#include <stdint.h>
#include <string.h>

#include <ombu_internal/utf.h>

#include <tessel/ef_char.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_parser.h>

#include "bulk/to_ucs4_pages.h"
#include "bulk/recognised_parsers.h"
#include "core/decode_step.h"
#include "core/parser_kind.h"
#include "mbcs/big5_step.h"
#include "mbcs/gbk_step.h"
#include "mbcs/johab_step.h"
#include "mbcs/sjis_step.h"
#include "mbcs/uhc_step.h"
#include "sbcs/sbcs_step.h"
#include "iso2022/iso2022_parser_internal.h"
#include "iso2022/iso2022_plain_step.h"

#define TESSEL_FUSED_INLINE inline __attribute__((always_inline))

namespace tessel {
namespace fused {

// ---- the ISO 2022 engine (EUC-JP, EUC-KR, EUC-CN, EUC-TW, ISO-2022-*,
// ISO 8859, TIS-620, TCVN 5712) in its plain state ----

// A half as the bulk loop reads it: the bytes per character of its set
// (plain_width; 0 for a set it does not read) and the set's direct table.
struct iso2022_half {
  unsigned char width = 0;
  fused_map_dir *dir = nullptr;
  const uint32_t *page0 = nullptr;  // width 1: the codes 0x00..0xFF
};

// Designations: G0 designations are read on the path too (the 7-bit forms
// switch sets all the time; the EUC forms rarely, and go faster without).
template <bool Designations>
struct iso2022_src {
  iso2022_half gl, gr;
  iso2022_half ss2, ss3;       // the sets SS2 and SS3 call (width 3: EUC-TW's planes)
  fused_map_dir *cns[7] = {};  // EUC-TW: CNS 11643 planes 1..7 after SS2
  bool ss = false;             // the last character decoded was single-shifted
  ef_iso2022_parser *obj = nullptr;
  bool sp_ascii_ = false;                // SP and DEL are ASCII (a 94-set in GL)
  bool ascii_blocks = false;             // GL holds ASCII: printable runs copy as they are
  bool gl_ascii_ = false;                // the same, for the plain step
  const uint32_t *byte_table = nullptr;  // ASCII in GL and a one-byte set in GR
  fused_map_dir *byte_dir = nullptr;     // the set of byte_table
  static constexpr fused_byte_layout byte_layout = kBytesIso2022;

  static TESSEL_FUSED_INLINE iso2022_half half_of(int32_t slot, unsigned width) {
    iso2022_half h;
    if (width != 1 && width != 2) return h;
    int16_t cs = static_cast<int16_t>(slot & 0xFFFF);
    if (!(h.dir = fused_map_dir_of(cs))) return h;
    if (width == 1) {
      h.page0 = h.dir->pages.page(0);
      if (!h.page0) h.page0 = fused_map_build(h.dir, 0);
      if (!h.page0) return h;
    }
    h.width = static_cast<unsigned char>(width);
    return h;
  }
  static TESSEL_FUSED_INLINE iso2022_half half_of(const int32_t *slot) {
    return slot ? half_of(*slot, plain_width(*slot)) : iso2022_half{};
  }

  // A set called by a single shift: its bytes follow as GR bytes.
  TESSEL_FUSED_INLINE iso2022_half shifted_half_of(int32_t slot, bool euctw_parser) {
    int16_t cs = static_cast<int16_t>(slot & 0xFFFF);
    unsigned n = ef_charset_char_len(cs);
    if (cs == CNS11643_1992_EUCTW_G2) {
      iso2022_half h;
      if (!euctw_parser) return h;
      for (int i = 0; i < 7; i++) {
        if (!(cns[i] = fused_map_dir_of(CNS11643_1992_1 + i))) return h;
      }
      h.width = 3;
      return h;
    }
    return n == plain_width(slot) ? half_of(slot, n) : iso2022_half{};
  }

  // False when the parser is not in a state the fused path covers.
  bool make(ef_parser *parser) {
    auto *p = reinterpret_cast<ef_iso2022_parser *>(parser);
    if (p->non_iso2022_cs != -1) return false;
    // The mark of a JIS X 0213 pair code is owed: next_char delivers it.
    if (jisx0213_mark_due(iso2022_pair(p), parser)) return false;
    obj = p;
    gl_ascii_ = p->gl && *p->gl == US_ASCII;
    sp_ascii_ = p->gl && plain_sp_ascii(*p->gl);
    // The plain step reads ASCII in GL without its table.
    gl = gl_ascii_ ? iso2022_half{} : half_of(p->gl);
    gr = half_of(p->gr);
    bool euctw_parser = parser_kind_of(parser) == parser_kind::euctw;
    ss2 = shifted_half_of(p->g2, euctw_parser);
    ss3 = shifted_half_of(p->g3, euctw_parser);
    ascii_blocks = gl_ascii_;
    byte_table = gl_ascii_ && gr.width == 1 ? fused_map_bytes(gr.dir, kBytesIso2022) : nullptr;
    byte_dir = gr.dir;
    return gl.width || gr.width || sp_ascii_;
  }

  // next_char leaves the flag set after a single-shifted character.
  static void after(ef_parser *parser, bool last_ss) {
    reinterpret_cast<ef_iso2022_parser *>(parser)->single_shifted =
        last_ss ? 2 : 0;  // by SS2 or SS3
  }

  // A G0 designation (ESC ( F, ESC $ F, ESC $ ( F) and the character after
  // it, which next_char reads as one: the designation is made, and undone
  // when that character is not one for this path.
  // Called on a copy (run() copies it back on success), so that the
  // source object of the loop never has its address taken.
  static constexpr bool designations = Designations;
  __attribute__((noinline)) unsigned decode_designation(const unsigned char *s, uint32_t rem,
                                                        uint32_t *code) {
    ss = false;
    if (rem < 4) return 0;
    int32_t slot;
    unsigned len;
    if (s[1] == '(' && s[2] >= 0x30 && s[2] <= 0x7E) {
      slot = EF_CS94SB_ID(s[2]);
      len = 3;
    } else if (s[1] == '$' && s[2] >= 0x30 && s[2] <= 0x7E) {
      slot = EF_CS94MB_ID(s[2]);
      len = 3;
    } else if (s[1] == '$' && s[2] == '(' && s[3] >= 0x30 && s[3] <= 0x7E) {
      if (rem < 5) return 0;
      slot = EF_CS94MB_ID(s[3]);
      len = 4;
    } else {
      return 0;
    }
    // Another control function would take the mark: left to next_char.
    if (is_iso2022_control_function(s[len])) return 0;
    iso2022_src saved = *this;
    int32_t old = obj->g0;
    obj->g0 = slot;
    unsigned n = 0;
    if (make(&obj->parser)) n = decode(s + len, rem - len, code);
    if (n == 0) {
      obj->g0 = old;
      *this = saved;
      return 0;
    }
    return len + n;
  }

  // The plain step's reader: the halves as make() found them, each
  // character mapped through its set's direct table.
  struct reader {
    iso2022_src *src;
    uint32_t *out;
    TESSEL_FUSED_INLINE unsigned gl_width() const { return src->gl.width; }
    TESSEL_FUSED_INLINE unsigned gr_width() const { return src->gr.width; }
    TESSEL_FUSED_INLINE bool gl_ascii() const { return src->gl_ascii_; }
    TESSEL_FUSED_INLINE bool sp_ascii() const { return src->sp_ascii_; }
    TESSEL_FUSED_INLINE unsigned shifted_width(plain_half h) const {
      return h == plain_half::ss2 ? src->ss2.width : src->ss3.width;
    }
    static TESSEL_FUSED_INLINE bool mapped(uint32_t v, uint32_t *out) {
      if (v == kNoFastMap) return false;
      *out = v;
      return true;
    }
    static TESSEL_FUSED_INLINE bool in_half(const iso2022_half &h, unsigned size, uint32_t code,
                                            uint32_t *out) {
      return mapped(size == 1 ? fused_map_in(h.dir, h.page0, code) : fused_map(h.dir, code), out);
    }
    TESSEL_FUSED_INLINE bool put(plain_half h, unsigned size, uint32_t code) {
      switch (h) {
        case plain_half::ascii:
          *out = code;
          return true;
        case plain_half::gl:
          return in_half(src->gl, size, code, out);
        case plain_half::gr:
          return in_half(src->gr, size, code, out);
        default: {
          src->ss = true;
          if (size < 3) return in_half(h == plain_half::ss2 ? src->ss2 : src->ss3, size, code, out);
          // EUC-TW: the plane byte chooses the plane of the two code bytes.
          int cs = euctw_plane_cs((code >> 16) | 0x80);
          if (cs == CS_UNKNOWN) return false;
          return mapped(fused_map(src->cns[cs - CNS11643_1992_1], code & 0xFFFF), out);
        }
      }
    }
  };

  TESSEL_FUSED_INLINE unsigned decode(const unsigned char *s, uint32_t rem, uint32_t *code) {
    ss = false;
    reader r{this, code};
    return iso2022_plain_step(s, rem, r);
  }
};

// ---- two-byte codes outside ISO 2022 ----

// A family outside ISO 2022 read through its decoding step, the very rule
// of its parser's next_char. The trait gives the step, the sets the step
// gives (besides US_ASCII and UCS-4), mapped through their direct tables,
// and optionally ready(parser), false when next_char must read first.
template <typename Family>
struct step_src {
  static constexpr const uint32_t *byte_table = nullptr;
  static constexpr bool ascii_blocks = true;  // printable ASCII reads as itself
  static constexpr bool ss = false;
  static constexpr bool designations = false;
  static constexpr size_t n_sets = sizeof(Family::sets) / sizeof(Family::sets[0]);
  fused_map_dir *dirs[n_sets] = {};
  bool make(ef_parser *p) {
    if constexpr (requires { Family::ready(p); }) {
      if (!Family::ready(p)) return false;
    }
    for (size_t i = 0; i < n_sets; i++) {
      if (!(dirs[i] = fused_map_dir_of(Family::sets[i]))) return false;
    }
    return true;
  }
  unsigned decode_designation(const unsigned char *, uint32_t, uint32_t *) { return 0; }
  static void after(ef_parser *, bool) {}
  // The code of a character of set cs in UCS-4; false to leave it to the
  // general path.
  TESSEL_FUSED_INLINE bool map(int cs, uint32_t code, uint32_t *out) {
    if (cs == US_ASCII || cs == ISO10646_UCS4) {
      *out = code;
      return true;
    }
    for (size_t i = 0; i < n_sets; i++) {
      if (cs == Family::sets[i]) {
        uint32_t v = fused_map(dirs[i], code);
        if (v == kNoFastMap) return false;
        *out = v;
        return true;
      }
    }
    return false;
  }
  // What the step writes into here: each character is mapped where the
  // step names its set, so the table is picked at compile time.
  struct mapped {
    step_src *src;
    uint32_t code;
    bool ok;
    friend TESSEL_FUSED_INLINE void set_step_char(mapped *m, int cs, unsigned, uint32_t code,
                                                  unsigned char = 0) {
      m->ok = m->src->map(cs, code, &m->code);
    }
  };
  TESSEL_FUSED_INLINE unsigned decode(const unsigned char *s, uint32_t rem, uint32_t *code) {
    mapped m{this, 0, false};
    int n = Family::step(s, rem, &m);
    if (n <= 0 || !m.ok) return 0;
    *code = m.code;
    return static_cast<unsigned>(n);
  }
};

// The families: the step and the sets it gives.
#define TESSEL_STEP(call) \
  [](const unsigned char *s, uint32_t rem, auto *c) __attribute__((always_inline)) { return call; }
struct gbk_family {
  static constexpr auto step = TESSEL_STEP(gbk_step(s, rem, c));
  static constexpr int sets[] = {GBK};
};
struct uhc_family {
  static constexpr auto step = TESSEL_STEP(uhc_step(s, rem, c));
  static constexpr int sets[] = {UHC};
};
struct big5_family {
  static constexpr auto step = TESSEL_STEP(big5_step<false>(s, rem, c));
  static constexpr int sets[] = {BIG5};
};
struct big5hkscs_family {
  static constexpr auto step = TESSEL_STEP(big5_step<true>(s, rem, c));
  static constexpr int sets[] = {BIG5, HKSCS};
};
struct johab_family {
  static constexpr auto step = TESSEL_STEP(johab_step(s, rem, c));
  static constexpr int sets[] = {JOHAB, KSC5601_1987};
};
struct sjis_family {
  static constexpr auto step = TESSEL_STEP(sjis_step<false>(s, rem, c));
  static constexpr int sets[] = {JISX0208_1983, JISX0201_KATA, JISX0208_NEC_EXT,
                                 JISX0208_NECIBM_EXT, SJIS_IBM_EXT};  // the commonest first
};
struct sjisx0213_family {
  static constexpr auto step = TESSEL_STEP(sjis_step<true>(s, rem, c));
  static constexpr int sets[] = {JISX0213_2000_1, JISX0201_KATA, JISX0213_2000_2};
  static bool ready(ef_parser *p) { return !sjisx0213_mark_due(p); }  // next_char owes a mark
};
#undef TESSEL_STEP

using gbk_src = step_src<gbk_family>;
// GB 18030 through the GBK step: its two-byte codes are GBK's but for the
// ones it adds, which the GBK table does not map (nor codes of a lead
// 0xFF), so they stop the run, as a digit after a lead (a four-byte code)
// does, and take the general path. Its own step, with the test for the
// additions, costs a fifth of the speed here. tessel_fused_decode_test
// reads every lead and trail pair both ways.
using gb18030_src = gbk_src;
using uhc_src = step_src<uhc_family>;
using big5_src = step_src<big5_family>;
using big5hkscs_src = step_src<big5hkscs_family>;
using johab_src = step_src<johab_family>;
using sjis_src = step_src<sjis_family>;
using sjisx0213_src = step_src<sjisx0213_family>;

// ---- code pages and ISCII ----

struct sbcs_src {
  fused_map_dir *dir = nullptr;
  const uint32_t *page = nullptr;  // page 0 of the set
  const uint32_t *byte_table = nullptr;
  fused_map_dir *byte_dir = nullptr;  // dir, for byte_table
  static constexpr fused_byte_layout byte_layout = kBytesCodePage;
  int cs = 0;
  static constexpr bool ascii_blocks = true;  // VISCII's letters are below 0x20
  bool make(ef_parser *parser) {
    cs = reinterpret_cast<sbcs_parser *>(parser)->cs;
    fused_map_dir *d = fused_map_dir_of(cs);
    if (!d) return false;
    dir = byte_dir = d;
    page = d->pages.page(0);
    if (!page) page = fused_map_build(d, 0);
    byte_table = fused_map_bytes(d, kBytesCodePage);
    return page != nullptr;
  }
  static constexpr bool ss = false;
  static constexpr bool designations = false;
  unsigned decode_designation(const unsigned char *, uint32_t, uint32_t *) { return 0; }
  static void after(ef_parser *, bool) {}
  TESSEL_FUSED_INLINE unsigned decode(const unsigned char *s, uint32_t, uint32_t *code) {
    step_char c;
    sbcs_step(s, cs, &c);
    uint32_t v = c.cs == US_ASCII ? c.code : fused_map_in(dir, page, c.code);
    if (v == kNoFastMap) return 0;
    *code = v;
    return 1;
  }
};

// The entry of byte b of Src's byte table, which holds kNotAsked there.
template <typename Src>
uint32_t byte_ask(const Src &src, unsigned b) {
  if constexpr (requires { src.byte_dir; }) {
    return fused_map_byte_ask(src.byte_dir, Src::byte_layout, b);
  } else {
    return kNoFastMap;
  }
}

// Writes the eight bytes at s as units of OutUnit bytes with the byte at
// offset At (the ASCII runs: bytes past the printable ones are written but
// not counted; the caller writes over them or leaves them unreported).
template <unsigned OutUnit, unsigned At>
TESSEL_FUSED_INLINE void put_ascii8(const unsigned char *s, unsigned char *d) {
  if constexpr (OutUnit == 1) {
    memcpy(d, s, 8);
  } else {
    memset(d, 0, 8 * OutUnit);
    for (unsigned i = 0; i < 8; i++) d[i * OutUnit + At] = s[i];
  }
}

// Copies the printable ASCII at s eight bytes at a time, and the printable
// bytes before the first other one, while there is room for eight. s, rem,
// filled, last and last_ss move as in run().
template <unsigned OutUnit, unsigned At>
TESSEL_FUSED_INLINE void ascii_blocks(const unsigned char *&s, uint32_t &rem, unsigned char *dst,
                                      size_t room, size_t &filled, uint32_t &last, bool &last_ss) {
  while (rem >= 8 && s[0] - 0x20u < 0x5Fu && room - filled >= 8 * OutUnit) {
    uint64_t w;
    memcpy(&w, s, 8);
    unsigned k = ombu::printable_prefix8(w);
    if (k == 0) break;  // big-endian machines count only whole blocks
    put_ascii8<OutUnit, At>(s, dst + filled);
    filled += k * OutUnit;
    s += k;
    rem -= k;
    last = rem + 1;
    last_ss = false;
    if (k < 8) break;
  }
}

// Converts the run of characters of a byte table at s that take two bytes
// each (UTF-16: below U+10000; UTF-8: U+0080..U+07FF), while there is room
// for them; false when there is none. s, rem, filled and last move as in
// run().
template <unsigned OutUnit, unsigned At>
TESSEL_FUSED_INLINE bool two_unit_run(const uint32_t *table, const unsigned char *&s, uint32_t &rem,
                                      unsigned char *dst, size_t room, size_t &filled,
                                      uint32_t &last) {
  static_assert(OutUnit == 1 || OutUnit == 2, "UTF-8 or UTF-16");
  size_t count = (room - filled) / 2;
  if (count > rem) count = rem;
  unsigned char *d = dst + filled;
  size_t i = 0;
  for (; i < count; i++) {
    uint32_t code = fused_load(table[s[i]]);
    if constexpr (OutUnit == 2) {
      if (code >= 0x10000) break;                        // kNoFastMap, kNotAsked too
      d[2 * i + At] = static_cast<unsigned char>(code);  // At: where the low byte goes
      d[2 * i + 1 - At] = static_cast<unsigned char>(code >> 8);
    } else {
      if (code - 0x80u >= 0x780u) break;  // ASCII, three bytes or more, kNoFastMap, kNotAsked
      d[2 * i] = static_cast<unsigned char>(0xC0 | (code >> 6));
      d[2 * i + 1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
  }
  if (i == 0) return false;
  filled += 2 * i;
  s += i;
  rem -= static_cast<uint32_t>(i);
  last = rem + 1;
  return true;
}

// Converts the run of characters Src decodes at the parser's position with
// `write(code, dst, room)` (bytes written, 0 to stop); ASCII blocks are
// written as units of OutUnit bytes with the byte at offset At. The parser
// ends where its next_char would have left it.
template <typename Src, unsigned OutUnit, unsigned At, typename Write>
TESSEL_FUSED_INLINE size_t run(ef_parser *p, unsigned char *dst, size_t room, Write write) {
  if (p->at_end || p->remaining == 0) return 0;
  Src src;
  if (!src.make(p)) return 0;
  const unsigned char *s = p->cur;
  uint32_t rem = p->remaining, last = 0;
  size_t filled = 0;
  bool last_ss = false;

  if (const uint32_t *table = src.byte_table) {
    // One byte, one character: one load per byte.
    // UTF-16: every code of a byte table is below 0x10000 or left out.
    if constexpr (OutUnit == 2) two_unit_run<OutUnit, At>(table, s, rem, dst, room, filled, last);
    while (rem > 0) {
      ascii_blocks<OutUnit, At>(s, rem, dst, room, filled, last, last_ss);
      if (rem == 0) break;
      // UTF-8: the letters of most one-byte sets take two bytes.
      if constexpr (OutUnit == 1) {
        if (two_unit_run<OutUnit, At>(table, s, rem, dst, room, filled, last)) continue;
      }
      uint32_t code = fused_load(table[s[0]]);
      if (code == kNotAsked) code = byte_ask(src, s[0]);
      if (code == kNoFastMap) break;
      size_t n = write(code, dst + filled, room - filled);
      if (n == 0) break;
      filled += n;
      last = rem;
      s++;
      rem--;
    }
  } else {
    while (rem > 0) {
      if (src.ascii_blocks) {
        ascii_blocks<OutUnit, At>(s, rem, dst, room, filled, last, last_ss);
        if (rem == 0) break;
      }
      uint32_t code = 0;
      unsigned len;
      if (Src::designations && s[0] == 0x1B) {
        Src changed = src;
        len = changed.decode_designation(s, rem, &code);
        if (len) src = changed;
      } else {
        len = src.decode(s, rem, &code);
      }
      if (len == 0) break;
      size_t n = write(code, dst + filled, room - filled);
      if (n == 0) break;
      filled += n;
      last = rem;
      last_ss = src.ss;
      s += len;
      rem -= len;
    }
  }
  if (last) {
    parser_after_run(p, s, rem, last);
    Src::after(p, last_ss);
  }
  return filled;
}

}  // namespace fused
}  // namespace tessel

#endif
