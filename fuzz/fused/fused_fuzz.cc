// Fuzzes the fused conversion paths: a legacy parser into a UTF converter,
// and a Unicode parser into a legacy converter. Each input is converted
// with the parser as it is (fused path) and behind a next_char the
// converters do not recognise (general path), into a tiny output buffer
// and a large one; all four runs must write the same bytes, never past the
// buffer, and leave the same bytes unconsumed.
//
// Input: byte 0 picks the direction and the pair, byte 1 the tiny
// capacity (1..16), the rest is the text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>

#include "fuzz_checks.h"
#include "test_parsers.h"

namespace {

using bytes = std::vector<uint8_t>;

ef_parser *(*const legacy_parsers[])(void) = {
    ef_eucjp_parser_new,        ef_eucjisx0213_parser_new, ef_euckr_parser_new,
    ef_euccn_parser_new,        ef_euctw_parser_new,       ef_iso2022jp_7_parser_new,
    ef_iso2022jp2_parser_new,   ef_iso2022kr_parser_new,   ef_iso8859_1_parser_new,
    ef_iso8859_5_parser_new,    ef_tis620_2533_parser_new, ef_gbk_parser_new,
    ef_gb18030_2000_parser_new, ef_uhc_parser_new,         ef_big5_parser_new,
    ef_big5hkscs_parser_new,    ef_sjis_parser_new,        ef_sjisx0213_parser_new,
    ef_johab_parser_new,        ef_koi8_r_parser_new,      ef_cp1251_parser_new,
    ef_viscii_parser_new,       ef_iscii_hindi_parser_new};
ef_conv *(*const utf_convs[])(void) = {ef_utf8_conv_new, ef_utf16_conv_new, ef_utf16le_conv_new,
                                       ef_utf32_conv_new};

ef_parser *(*const unicode_parsers[])(void) = {ef_utf8_parser_new, ef_utf16_parser_new,
                                               ef_utf16le_parser_new, ef_utf32_parser_new,
                                               ef_utf32le_parser_new};
ef_conv *(*const legacy_convs[])(void) = {
    ef_eucjp_conv_new,      ef_eucjisx0213_conv_new, ef_euckr_conv_new,
    ef_euccn_conv_new,      ef_euctw_conv_new,       ef_iso8859_1_conv_new,
    ef_iso8859_5_conv_new,  ef_gbk_conv_new,         ef_gb18030_2000_conv_new,
    ef_uhc_conv_new,        ef_big5_conv_new,        ef_big5hkscs_conv_new,
    ef_sjis_conv_new,       ef_sjisx0213_conv_new,   ef_johab_conv_new,
    ef_koi8_r_conv_new,     ef_cp1251_conv_new,      ef_viscii_conv_new,
    ef_iscii_hindi_conv_new};

constexpr size_t count(auto &a) { return sizeof(a) / sizeof(a[0]); }

using tessel_fuzz::check;

struct result {
  bytes out;
  bytes tail;
};

result run(ef_parser *(*mp)(void), ef_conv *(*mc)(void), bool general, const uint8_t *data,
           size_t size, size_t cap) {
  ef_parser *p = mp();
  ef_conv *c = mc();
  check(p && c);
  // The general path: the parser behind a next_char the converters do
  // not recognise.
  if (general) p = tessel_test::general_path(p);
  p->set_input(p, data, size);
  result r;
  r.out = tessel_fuzz::convert_in(p, c, cap);
  r.tail.assign(p->cur, p->cur + p->remaining);
  p->destroy(p);
  c->destroy(c);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  unsigned pick = data[0];
  size_t tiny = 1 + data[1] % 16;
  data += 2;
  size -= 2;
  if (size > 0xFFFF) size = 0xFFFF;

  ef_parser *(*mp)(void);
  ef_conv *(*mc)(void);
  if (pick & 1) {
    pick >>= 1;
    mp = legacy_parsers[pick % count(legacy_parsers)];
    mc = utf_convs[(pick / count(legacy_parsers)) % count(utf_convs)];
  } else {
    pick >>= 1;
    mp = unicode_parsers[pick % count(unicode_parsers)];
    mc = legacy_convs[(pick / count(unicode_parsers)) % count(legacy_convs)];
  }
  result fused_big = run(mp, mc, false, data, size, 4096);
  result general_big = run(mp, mc, true, data, size, 4096);
  result fused_tiny = run(mp, mc, false, data, size, tiny);
  result general_tiny = run(mp, mc, true, data, size, tiny);
  check(fused_big.out == general_big.out && fused_big.tail == general_big.tail);
  check(fused_tiny.out == general_tiny.out && fused_tiny.tail == general_tiny.tail);
  // A large enough buffer per call gives what tiny ones give over their calls,
  // unless a character did not fit a tiny buffer at all.
  if (tiny >= 8) check(fused_tiny.out == fused_big.out);
  return 0;
}
