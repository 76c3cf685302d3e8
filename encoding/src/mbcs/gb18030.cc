// GBK and GB 18030-2000: parsers on the ISO 2022 parser object (G0 ASCII,
// G1 GBK) with a next_char of their own, and the two converters as modes
// of the EUC-CN conversion on its converter object (the G1 slot says GBK).
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>

#include "bulk/utf_to_legacy.h"
#include "bulk/recognised_parsers.h"
#include "mbcs/gb18030_ranges.h"
#include "mbcs/gb18030_twobyte.h"
#include "mbcs/gbk_step.h"
#include "iso2022/iso2022_parser_internal.h"
#include "iso2022/iso2022_conv_internal.h"
#include "mbcs/mbcs_internal.h"

namespace tessel {
namespace {

// Turns GBK and GB 18030 bytes into characters and back. The decoding step calls gb18030_four_byte
// for four-byte codes; encoding tries ASCII and GBK first, then, for GB 18030 alone, the added
// two-byte codes and the four-byte ranges. Both directions number four-byte codes linearly, 81 30
// 81 30 being 0, and search one table whose ranges pair consecutive codes with consecutive code
// points. That table must stay sorted, without overlap, by byte sequence and by code point alike.
constexpr uint32_t gb_linear(const unsigned char *s) {
  return ((uint32_t(s[0]) - 0x81) * 10 + (uint32_t(s[1]) - 0x30)) * 1260 +
         (uint32_t(s[2]) - 0x81) * 10 + (uint32_t(s[3]) - 0x30);
}

constexpr size_t range_count = sizeof(gb18030_ranges) / sizeof(gb18030_ranges[0]);

// The range holding the linear index, or null.
const gb18030_range *range_of_index(uint32_t index) {
  // The candidates are [lo, hi), so an index in a gap between ranges shrinks the interval to
  // nothing and gives null.
  size_t lo = 0, hi = range_count;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const gb18030_range &r = gb18030_ranges[mid];
    if (index < gb_linear(r.seq_first)) {
      hi = mid;
    } else if (index > gb_linear(r.seq_last)) {
      lo = mid + 1;
    } else {
      return &r;
    }
  }
  return nullptr;
}

// Same search keyed by code point; null here makes the encoder answer not_held.
const gb18030_range *range_of_ucs4(uint32_t ucs4) {
  size_t lo = 0, hi = range_count;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const gb18030_range &r = gb18030_ranges[mid];
    if (ucs4 < r.ucs4_first) {
      hi = mid;
    } else if (ucs4 > r.ucs4_last) {
      lo = mid + 1;
    } else {
      return &r;
    }
  }
  return nullptr;
}

// The two-byte code of a code point GB 18030 adds to GBK, or 0.
uint32_t twobyte_addition_code(uint32_t ucs4) {
  // The table is indexed by offset, so it needs an entry for each of the 0x865 code points. A zero
  // entry means no added code, and the named list is not consulted.
  if (ucs4 >= 0xE000 && ucs4 <= 0xE864) return gb18030_twobyte_pua[ucs4 - 0xE000];
  for (const gb18030_named &n : gb18030_twobyte_named) {
    if (n.ucs4 == ucs4) return n.code;
  }
  return 0;
}

int gbk_next_char(ef_parser *p, ef_char *ch) { return step_next_char(p, ch, gbk_step<step_char>); }
int gb18030_next_char(ef_parser *p, ef_char *ch) {
  return step_next_char<true>(p, ch, gb18030_step<step_char>);
}

// One character of GBK, or with Gb18030 of GB 18030.
template <bool Gb18030>
TESSEL_INLINE encoded gb_encode_one(ef_char &ch, out_buffer &out) {
  if (ch.size == 0) return encoded::done;
  ascii_from_ucs4(&ch);
  c1_as_ucs4(&ch, 0x81);  // 0x80 is a single byte in GBK and GB 18030
  map_ucs4_by_list(&ch, pref_list::simplified_chinese);
  // GB 2312 has no branch of its own below. Setting bit 7 of both bytes gives the GBK code: 0x30
  // 0x21 is written as 0xB0 0xA1.
  if (ch.cs == GB2312_80) {
    ef_char wide;
    if (map_gb2312_80_to_gbk(&wide, &ch)) ch = wide;
  }
  if (ch.cs == US_ASCII) return put_byte(out, ch.ch[0]);
  if (ch.cs == GBK) return put_bytes(out, ch.ch, 2);
  // Tested before the ranges, so a code point with an added two-byte code takes that form rather
  // than four bytes.
  if (Gb18030 && ch.cs == ISO10646_UCS4 && twobyte_addition_code(ucs4_of(ch))) {
    uint32_t code = twobyte_addition_code(ucs4_of(ch));
    const unsigned char pair[2] = {static_cast<unsigned char>(code >> 8),
                                   static_cast<unsigned char>(code & 0xFF)};
    return put_bytes(out, pair, 2);
  }
  if (Gb18030 && ch.cs == ISO10646_UCS4 && range_of_ucs4(ucs4_of(ch))) {
    uint32_t ucs4 = ucs4_of(ch);
    const gb18030_range *r = range_of_ucs4(ucs4);
    uint32_t index = gb_linear(r->seq_first) + (ucs4 - r->ucs4_first);
    unsigned char seq[4];
    // Undoes gb_linear from the last byte up, with radices 10, 126 and 10. Index 1270 leaves 0,
    // then 1, then 1, then 0, giving 81 31 82 30.
    seq[3] = static_cast<unsigned char>(index % 10 + 0x30);
    index /= 10;
    seq[2] = static_cast<unsigned char>(index % 126 + 0x81);
    index /= 126;
    seq[1] = static_cast<unsigned char>(index % 10 + 0x30);
    seq[0] = static_cast<unsigned char>(index / 10 + 0x81);
    return put_bytes(out, seq, 4);
  }
  return encoded::not_held;
}

constexpr iso2022_initial gbk_parser_initial{US_ASCII, GBK, CS_UNKNOWN, CS_UNKNOWN, 0, 1};
constexpr iso2022_conv_initial gbk_conv_initial{US_ASCII, GBK, CS_UNKNOWN, CS_UNKNOWN, 0, 1};

}  // namespace

// Needs the four bytes already checked, as gb18030_step does: gb_linear subtracts unsigned, and a
// byte below its base would wrap. The step treats a 0 result as malformed.
uint32_t gb18030_four_byte(const unsigned char *s) {
  uint32_t index = gb_linear(s);
  const gb18030_range *r = range_of_index(index);
  return r ? r->ucs4_first + (index - gb_linear(r->seq_first)) : 0;
}

}  // namespace tessel

using namespace tessel;

EF_EXPORT ef_parser *ef_gbk_parser_new(void) {
  return iso2022_parser_new_as<gbk_parser_initial, gbk_next_char, parser_kind::gbk>();
}
// Starts from the GBK state as well, since the codes GB 18030 adds come out as ISO10646_UCS4, not
// as a set of their own.
EF_EXPORT ef_parser *ef_gb18030_2000_parser_new(void) {
  return iso2022_parser_new_as<gbk_parser_initial, gb18030_next_char, parser_kind::gb18030>();
}
EF_EXPORT ef_conv *ef_gbk_conv_new(void) {
  return iso2022_conv_new_as<gbk_conv_initial, encode_fused<convert_by<gb_encode_one<false>>,
                                                            ef_gbk_conv_new, same_state_iso2022>>();
}
// Differs from the GBK converter only in the encoder flag, so whatever GBK can write gets the same
// bytes from both.
EF_EXPORT ef_conv *ef_gb18030_2000_conv_new(void) {
  return iso2022_conv_new_as<gbk_conv_initial,
                             encode_fused<convert_by<gb_encode_one<true>>, ef_gb18030_2000_conv_new,
                                          same_state_iso2022>>();
}
