// The 8-bit code pages (KOI8-R/U/T, Georgian-PS, Windows 1250..1258 and
// 874, VISCII) and ISCII: every byte is one character, ASCII below 0x80
// and the set's own above; one parser routine and one converter routine
// parameterised by the set.
#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iscii_parser.h>

#include "bulk/recognised_parsers.h"
#include "bulk/utf_to_legacy.h"
#include "mbcs/mbcs_internal.h"
#include "sbcs/sbcs_step.h"

namespace tessel {
namespace {

// Reads and writes the sets in which one byte is one character. On the parser side every object is
// an sbcs_parser: a code page takes its set from the template argument, an ISCII parser from the
// object's cs. On the converter side both kinds end in single_byte_encode_one, run over the input
// by convert_chars. A code page has its target compiled in and gets by with a plain ef_conv, while
// ISCII keeps the target in this struct, where base must stay first because the object is cast to
// and from ef_conv. The macros at the end stamp out the exported constructors.
struct iscii_conv {
  ef_conv base;
  int32_t iscii_cs;
};

inline int single_byte_next(ef_parser *p, ef_char *ch, int cs) {
  // The count of remaining bytes is left unnamed because one byte settles the character; the
  // two-byte steps use it to return step_short.
  return step_next_char(
      p, ch, [cs](const unsigned char *s, uint32_t, step_char *c) { return sbcs_step(s, cs, c); });
}

// The code pages and ISCII share one parser object holding the set.
int sbcs_next_char(ef_parser *p, ef_char *ch) {
  // The cast holds only for objects allocated as sbcs_parser, so this routine must not be given to
  // a parser made as a bare ef_parser.
  return single_byte_next(p, ch, reinterpret_cast<sbcs_parser *>(p)->cs);
}

// The code pages with the set known at compile time (VISCII's and CP874's
// rules fold away).
template <int Cs>
int cp_next_char(ef_parser *p, ef_char *ch) {
  return single_byte_next(p, ch, Cs);
}

// The bytes where KOI8-R and KOI8-U differ.
inline bool is_koi8_ru_difference(unsigned b) {
  // At these bytes KOI8-U has Ukrainian letters where KOI8-R has box-drawing characters; 0xA4, for
  // instance, is a letter in one and a line piece in the other.
  return b == 0xA4 || b == 0xA6 || b == 0xA7 || b == 0xAD || b == 0xB4 || b == 0xB6 || b == 0xB7 ||
         b == 0xBD;
}

// One character of the single-byte set `target` (a code page or ISCII
// script); a character is only looked at with a byte of room.
TESSEL_INLINE encoded single_byte_encode_one(int target, ef_char &ch, out_buffer &out) {
  if (!out.fits(1)) return encoded::no_room;
  // An empty character is done with nothing written, though in a full buffer the test above has
  // already answered no_room.
  if (ch.size == 0) return encoded::done;
  c1_as_ucs4(&ch);
  if (ch.cs != target && ch.cs != US_ASCII) {
    // Between the two KOI8 sets only the label changes and the byte stays: 0xC1 from KOI8_R goes
    // out as 0xC1 in KOI8_U. A byte such as 0xA4 fails this test and falls to the map_via branch
    // below.
    if (((ch.cs == KOI8_R && target == KOI8_U) || (ch.cs == KOI8_U && target == KOI8_R)) &&
        !is_koi8_ru_difference(ch.ch[0])) {
      ch.cs = static_cast<int16_t>(target);
    } else if (ch.cs == ISO10646_UCS4 && ucs4_of(ch) < 0x80) {
      ascii_from_ucs4(&ch);
    } else if (ch.cs == ISO10646_UCS4) {
      ef_char mapped;
      // The result goes to a separate variable, so a failed lookup leaves ch as UCS-4 and the last
      // test reports not_held.
      if (ef_map_ucs4_to_cs(&mapped, ucs4_of(ch), static_cast<ef_charset>(target))) ch = mapped;
      // Assamese accepts a character labelled Bengali with its byte unchanged; without the new
      // label the test below would refuse it.
      if (target == ISCII_ASSAMESE && ch.cs == ISCII_BENGALI) ch.cs = ISCII_ASSAMESE;
    } else {
      map_via(&ch, static_cast<ef_charset>(target));
      if (target == ISCII_ASSAMESE && ch.cs == ISCII_BENGALI) ch.cs = ISCII_ASSAMESE;
    }
  }
  if (ch.cs != target && ch.cs != US_ASCII) return encoded::not_held;
  // No bit is added here, so a character of the target set must already carry its final byte
  // value, unlike in the ISO 8859 converter, which sets bit 7 itself.
  out.put(ch.ch[0]);
  return encoded::done;
}

size_t single_byte_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                           int target) {
  return convert_chars(
      conv, dst, dst_size, parser, next_any{},
      [target](ef_char &ch, out_buffer &out) { return single_byte_encode_one(target, ch, out); });
}

template <int Cs>
size_t cp_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return single_byte_convert(conv, dst, dst_size, parser, Cs);
}

size_t iscii_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  // The target is read from the object once per call and stays fixed for that run.
  return single_byte_convert(conv, dst, dst_size, parser,
                             reinterpret_cast<iscii_conv *>(conv)->iscii_cs);
}

// The defaults are those of ISCII, so its macro passes only the set; the code pages override both
// kind and routine.
template <int Cs, parser_kind Kind = parser_kind::iscii,
          int (*Next)(ef_parser *, ef_char *) = sbcs_next_char>
ef_parser *sbcs_parser_new(ombu::mem_site site = ombu::mem_site::here()) {
  ef_parser *p = mbcs_parser_new<sbcs_parser, Kind, Next>(site);
  // The set is stored after mbcs_parser_new has already run the init routine, and only if the
  // allocation succeeded; null is passed on to the caller.
  if (p) reinterpret_cast<sbcs_parser *>(p)->cs = Cs;
  return p;
}

template <int Cs, ef_conv *(*Ctor)(void)>
ef_conv *iscii_conv_new(ombu::mem_site site = ombu::mem_site::here()) {
  // Ctor is the exported constructor itself, which gives each script its own instantiation of
  // encode_fused even though iscii_convert is shared.
  ef_conv *c =
      conv_new<iscii_conv, encode_fused<iscii_convert, Ctor, same_state_bytes<iscii_conv>>>(site);
  if (c) reinterpret_cast<iscii_conv *>(c)->iscii_cs = Cs;
  return c;
}

}  // namespace

}  // namespace tessel

using namespace tessel;

// CODEPAGE(koi8_r, KOI8_R) defines ef_koi8_r_parser_new and ef_koi8_r_conv_new; the second names
// itself as a template argument.
#define CODEPAGE(name, cs)                                                                  \
  EF_EXPORT ef_parser *ef_##name##_parser_new(void) {                                       \
    return sbcs_parser_new<cs, parser_kind::codepage, cp_next_char<cs>>();                  \
  }                                                                                         \
  EF_EXPORT ef_conv *ef_##name##_conv_new(void) {                                           \
    return conv_new<ef_conv,                                                                \
                    encode_fused<cp_convert<cs>, ef_##name##_conv_new, same_state_none>>(); \
  }

CODEPAGE(koi8_r, KOI8_R)
CODEPAGE(koi8_u, KOI8_U)
CODEPAGE(koi8_t, KOI8_T)
CODEPAGE(georgian_ps, GEORGIAN_PS)
CODEPAGE(cp1250, CP1250)
CODEPAGE(cp1251, CP1251)
CODEPAGE(cp1252, CP1252)
CODEPAGE(cp1253, CP1253)
CODEPAGE(cp1254, CP1254)
CODEPAGE(cp1255, CP1255)
CODEPAGE(cp1256, CP1256)
CODEPAGE(cp1257, CP1257)
CODEPAGE(cp1258, CP1258)
CODEPAGE(cp874, CP874)
CODEPAGE(viscii, VISCII)

#define ISCII(name, cs)                                                                     \
  EF_EXPORT ef_parser *ef_iscii_##name##_parser_new(void) { return sbcs_parser_new<cs>(); } \
  EF_EXPORT ef_conv *ef_iscii_##name##_conv_new(void) {                                     \
    return iscii_conv_new<cs, ef_iscii_##name##_conv_new>();                                \
  }

ISCII(assamese, ISCII_ASSAMESE)
ISCII(bengali, ISCII_BENGALI)
ISCII(gujarati, ISCII_GUJARATI)
ISCII(hindi, ISCII_HINDI)
ISCII(kannada, ISCII_KANNADA)
ISCII(malayalam, ISCII_MALAYALAM)
ISCII(oriya, ISCII_ORIYA)
ISCII(punjabi, ISCII_PUNJABI)
ISCII(tamil, ISCII_TAMIL)
ISCII(telugu, ISCII_TELUGU)
