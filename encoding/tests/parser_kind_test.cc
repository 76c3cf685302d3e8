// The kind recorded in libtessel's parsers: the converters choose their
// fast paths by it, so a constructor that records the wrong kind (or none)
// would silently lose or misapply one.
#include <gtest/gtest.h>

#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_hz_parser.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_xct_parser.h>

#include "core/parser_kind.h"

namespace {

using tessel::parser_kind;

// One constructor and the kind its parsers must report; name only labels a failure in the trace.
struct kind_case {
  const char *name;
  ef_parser *(*make)(void);
  parser_kind kind;
};

// Kinds are coarser than constructors in places: both byte orders of UTF-16 share one kind, and
// EUC-JP, ISO-2022-JP and ISO 8859-1 all count as iso2022. Elsewhere close relatives stay apart,
// as Big5 and Big5-HKSCS do, so a new row needs the kind its own constructor records.
const kind_case kCases[] = {
    {"UTF-8", ef_utf8_parser_new, parser_kind::utf8},
    {"UTF-16", ef_utf16_parser_new, parser_kind::utf16},
    {"UTF-16LE", ef_utf16le_parser_new, parser_kind::utf16},
    {"UTF-32", ef_utf32_parser_new, parser_kind::utf32},
    {"UTF-32LE", ef_utf32le_parser_new, parser_kind::utf32},
    {"code points", ef_codepoint_parser_new, parser_kind::codepoint},
    {"EUC-JP", ef_eucjp_parser_new, parser_kind::iso2022},
    {"ISO-2022-JP", ef_iso2022jp_7_parser_new, parser_kind::iso2022},
    {"ISO 8859-1", ef_iso8859_1_parser_new, parser_kind::iso2022},
    {"EUC-TW", ef_euctw_parser_new, parser_kind::euctw},
    {"compound text", ef_xct_parser_new, parser_kind::compound_text},
    {"Shift_JIS", ef_sjis_parser_new, parser_kind::sjis},
    {"Shift_JISX0213", ef_sjisx0213_parser_new, parser_kind::sjisx0213},
    {"GBK", ef_gbk_parser_new, parser_kind::gbk},
    {"GB 18030", ef_gb18030_2000_parser_new, parser_kind::gb18030},
    {"UHC", ef_uhc_parser_new, parser_kind::uhc},
    {"Big5", ef_big5_parser_new, parser_kind::big5},
    {"Big5-HKSCS", ef_big5hkscs_parser_new, parser_kind::big5hkscs},
    {"Johab", ef_johab_parser_new, parser_kind::johab},
    {"HZ", ef_hz_parser_new, parser_kind::hz},
    {"KOI8-R", ef_koi8_r_parser_new, parser_kind::codepage},
    {"VISCII", ef_viscii_parser_new, parser_kind::codepage},
    {"ISCII Hindi", ef_iscii_hindi_parser_new, parser_kind::iscii},
};

// Never called here; the test needs only its address, which differs from the next_char the
// constructors install.
int other_next(ef_parser *, ef_char *) { return 0; }

TEST(ParserKind, EachConstructorRecordsItsKindUntilNextCharIsReplaced) {
  for (const kind_case &c : kCases) {
    SCOPED_TRACE(c.name);
    ef_parser *p = c.make();
    ASSERT_NE(p, nullptr);
    // Checked before init as well, so the kind has to come from the constructor itself.
    EXPECT_EQ(tessel::parser_kind_of(p), c.kind);
    p->init(p);  // init keeps the kind
    EXPECT_EQ(tessel::parser_kind_of(p), c.kind);
    // Kept so that the parser's own function can be put back below.
    auto own = p->next_char;
    p->next_char = other_next;  // a reader put in front: the general paths
    // The kind holds only while next_char is the parser's own. With a replacement in place, a fast
    // path chosen by kind would bypass it, so the answer must turn to other.
    EXPECT_EQ(tessel::parser_kind_of(p), parser_kind::other);
    // Putting the pointer back brings the kind back too, which shows that the replacement hid the
    // recorded value and did not erase it.
    p->next_char = own;
    EXPECT_EQ(tessel::parser_kind_of(p), c.kind);
    // The checks after the null test are EXPECTs, so a wrong kind still reaches this release and
    // the loop goes on to the next row.
    p->destroy(p);
  }
}

}  // namespace
