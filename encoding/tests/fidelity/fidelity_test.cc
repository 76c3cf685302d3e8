// Text a published standard defines is neither lost nor garbled: decoding
// to UTF-8 and encoding from it through the real table modules, case by
// case, whole and through every output capacity; and every input byte
// that becomes no character is reported to the skip listener, once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tis620_conv.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_xct_parser.h>

#include "test_util.h"

using tessel_test::bytes;
using tessel_test::from_hex;
using tessel_test::hex;

namespace {

using parser_new = ef_parser *(*)(void);
using conv_new = ef_conv *(*)(void);

// The illegal_char hook of these tests writes "?".
ef_conv *with_hook(conv_new make) {
  ef_conv *c = make();
  // The hook is replaced before the converter has seen any input, so each unmapped character
  // leaves a visible 3F in the output. Without that, the expected strings could not tell a refused
  // character from a skipped byte. The converter is not destroyed here; it passes to the caller.
  c->illegal_char = tessel_test::question_mark_hook;
  return c;
}

// What the skip listener heard: (offset in the input, count) per report.
struct skips {
  // Start of the buffer being converted. Offsets are plain pointer differences from it, so they
  // mean something only while the parser reads that same buffer, and it has to be set anew for
  // each conversion.
  const unsigned char *base = nullptr;
  // One entry per report, in order of arrival and not merged. Three bytes skipped singly stay "1+1
  // 2+1 3+1" and do not become "1+3", so the tests also pin how the parser groups what it drops.
  std::vector<std::pair<size_t, size_t>> runs;
};

// The context pointer is the skips object that convert() registered. The parser argument goes
// unused because one conversion is listened to at a time.
void record(void *ctx, ef_parser *, const unsigned char *b, size_t n) {
  auto *s = static_cast<skips *>(ctx);
  s->runs.emplace_back(static_cast<size_t>(b - s->base), n);
}

// Turns the reports into the notation of the case tables: the runs (1,2) and (3,1) become "1+2
// 3+1", in decimal with single spaces. No reports give an empty string, which is what a case with
// nothing skipped expects.
std::string show(const std::vector<std::pair<size_t, size_t>> &runs) {
  std::string out;
  for (auto &r : runs)
    out += (out.empty() ? "" : " ") + std::to_string(r.first) + "+" + std::to_string(r.second);
  return out;
}

// One row of a test table. Parser and converter are given as factories, not objects, because a row
// is converted many times and each run must start without designations or shifts left over from
// the one before.
struct fidelity_case {
  const char *what;
  parser_new parser;
  conv_new conv;
  const char *input;   // hex
  const char *output;  // hex, "?" for each character given to the hook
  // Skipped bytes and refused characters are separate outcomes. A byte the parser reads but the
  // converter cannot map appears as 3F in the output and not here: the unassigned ISO 8859-8 bytes
  // A1 BF FB give 3F 3F 3F with this string empty. The text is compared literally, so runs must be
  // listed in report order.
  const char *lost;    // "offset+count ..." of the bytes reported skipped
};

// Converts with the hook and the listener into buffers of `cap` bytes.
bytes convert(const fidelity_case &c, const bytes &in, size_t cap, skips *heard) {
  heard->base = in.data();
  // The same object is handed in again for each capacity; without clearing, the reports of earlier
  // runs would pile up and no comparison after the first could match a case that skips bytes.
  heard->runs.clear();
  // The listener is registered without naming a parser, so it must be in place before convert_all
  // makes one from the factory.
  ef_set_skip_listener(record, heard);
  bytes out = tessel_test::convert_all(
      c.parser, [&c] { return with_hook(c.conv); }, in, cap);
  // The registered context points at a local variable of run_cases, so it is withdrawn before
  // returning; left in place, a later parser would report into a dead object.
  ef_set_skip_listener(nullptr, nullptr);
  return out;
}

// Runs each row first with a roomy buffer, which is checked against the table, and then with small
// ones, which are checked against that first result. EXPECT is used throughout, so one failing row
// does not hide the rows after it.
void run_cases(const std::vector<fidelity_case> &cases) {
  for (const auto &c : cases) {
    bytes in = from_hex(c.input);
    skips heard;
    // Room for growth: a 3-byte input gets 3 * 8 + 64 = 88 bytes. The fixed 64 covers escape
    // sequences around short inputs and keeps the capacity above zero for an empty one.
    bytes whole = convert(c, in, in.size() * 8 + 64, &heard);
    EXPECT_EQ(hex(whole), hex(from_hex(c.output))) << c.what;
    EXPECT_EQ(show(heard.runs), c.lost) << c.what;
    // Converters give back characters that do not fit; what is reported
    // stays the same.
    for (size_t cap = 16; cap >= 1; cap--) {
      bytes part = convert(c, in, cap, &heard);
      // Below 8 bytes the output is allowed to differ, since a single character may be too big for
      // the buffer: a four-byte UTF-8 character such as F0 A0 82 86 cannot be written at capacity
      // 3. From 8 up, the pieces must join into exactly the whole output.
      if (cap >= 8) {
        EXPECT_EQ(hex(part), hex(whole)) << c.what << ", capacity " << cap;
      }
      // Reports are compared only when the output is complete. A conversion that stops at a
      // character too big for the buffer may not reach later broken bytes, so their reports could
      // rightly be absent.
      if (part == whole) {
        EXPECT_EQ(show(heard.runs), c.lost) << c.what << ", capacity " << cap;
      }
    }
  }
}

// The rule under test is that a byte which cannot continue a character is read again on its own:
// in 41 A4 42 only A4 at offset 1 is dropped and 42 survives. Some second bytes do go with their
// lead, as in A4 A0, reported as one run 0+2. In EUC-TW, 8E A9 A1 A1 is well formed but names a
// plane without a set, so its four bytes go together as 0+4 and none is reread.
TEST(Fidelity, BrokenCharactersLoseOnlyTheirOwnBytes) {
  run_cases({
      {"EUC-JP lone lead before ASCII", ef_eucjp_parser_new, ef_utf8_conv_new, "41 A4 42", "41 42",
       "1+1"},
      {"EUC-JP lone lead before LF", ef_eucjp_parser_new, ef_utf8_conv_new, "A4 0A A4 A2",
       "0A E3 81 82", "0+1"},
      {"EUC-JP A0 inside a character", ef_eucjp_parser_new, ef_utf8_conv_new, "A4 A0 A4 A2",
       "E3 81 82", "0+2"},
      {"EUC-JP A0 before a character", ef_eucjp_parser_new, ef_utf8_conv_new, "A0 A4 A2 A0",
       "E3 81 82", "0+1 3+1"},
      {"ISO-2022-JP stray byte before LF", ef_iso2022jp_7_parser_new, ef_utf8_conv_new,
       "1B 24 42 24 0A 24 22 1B 28 42", "0A E3 81 82", "3+1"},
      {"ISO-2022-JP broken escape sequence", ef_iso2022jp_7_parser_new, ef_utf8_conv_new,
       "61 1B 28 01 62", "61 62", "1+2 3+1"},
      {"ISO-2022-JP GR with nothing invoked", ef_iso2022jp_7_parser_new, ef_utf8_conv_new,
       "61 B1 62", "61 62", "1+1"},
      {"EUC-JP SS2 before ASCII", ef_eucjp_parser_new, ef_utf8_conv_new, "8E 41", "41", "0+1"},
      {"EUC-JP SS3 before ASCII", ef_eucjp_parser_new, ef_utf8_conv_new, "8F 41 42", "41 42",
       "0+1"},
      {"EUC-JP SS3 and one byte before ASCII", ef_eucjp_parser_new, ef_utf8_conv_new, "8F B0 41",
       "41", "0+2"},
      {"EUC-JP SS2 before LF", ef_eucjp_parser_new, ef_utf8_conv_new, "8E 0A 41", "0A 41", "0+1"},
      {"EUC-KR SS2 without a G2 set", ef_euckr_parser_new, ef_utf8_conv_new, "8E 41 B0 A1",
       "41 EA B0 80", "0+1"},
      {"ISO-2022-JP-2 ESC N without a G2 set", ef_iso2022jp2_parser_new, ef_utf8_conv_new,
       "1B 4E 41", "41", "0+2"},
      {"ISO-2022-JP-2 ESC N with Latin-1 in G2", ef_iso2022jp2_parser_new, ef_utf8_conv_new,
       "1B 2E 41 1B 4E 69 41", "C3 A9 41", ""},
      {"EUC-TW plane byte before ASCII", ef_euctw_parser_new, ef_utf8_conv_new, "8E A2 41", "41",
       "0+2"},
      {"Shift_JIS DEL, and a lead before it", ef_sjis_parser_new, ef_utf8_conv_new,
       "7F 81 7F 81 80", "7F 7F C3 B7", "1+1"},
      {"Shift_JISX0213 the same", ef_sjisx0213_parser_new, ef_utf8_conv_new, "7F 81 7F 81 80",
       "7F 7F C3 B7", "1+1"},
      {"GBK lead before DEL", ef_gbk_parser_new, ef_utf8_conv_new, "81 7F B0 A1", "7F E5 95 8A",
       "0+1"},
      {"GB 18030 lead before DEL", ef_gb18030_2000_parser_new, ef_utf8_conv_new, "81 7F B0 A1",
       "7F E5 95 8A", "0+1"},
      {"HZ first byte before LF", ef_hz_parser_new, ef_utf8_conv_new, "7E 7B 30 0A 30 21 7E 7D",
       "0A E5 95 8A", "2+1"},
      {"HZ bytes with bit 7 in GB mode", ef_hz_parser_new, ef_utf8_conv_new, "7E 7B 30 A1 30 21",
       "E5 95 8A", "2+1 3+1"},
      {"UHC lead before LF", ef_uhc_parser_new, ef_utf8_conv_new, "81 0A B0 A1", "0A EA B0 80",
       "0+1"},
      {"UHC lead before a digit", ef_uhc_parser_new, ef_utf8_conv_new, "81 30 81 41", "30 EA B0 82",
       "0+1"},
      {"Johab lead before LF", ef_johab_parser_new, ef_utf8_conv_new, "88 0A 88 61", "0A EA B0 80",
       "0+1"},
      {"EUC-TW SS2 A1 is plane 1", ef_euctw_parser_new, ef_utf8_conv_new, "8E A1 C4 A1 41",
       "E4 B8 80 41", ""},
      {"EUC-TW SS2 with a plane it has no set for", ef_euctw_parser_new, ef_utf8_conv_new,
       "8E A9 A1 A1 41", "41", "0+4"},
      {"EUC-TW planes 4 to 7 read", ef_euctw_parser_new, ef_utf8_conv_new,
       "8E A4 A1 A1 8E A5 A1 A1 8E A6 A1 A1 8E A7 A1 A1 8E A4 A1 A2",
       "F0 A0 82 86 F0 A0 83 91 F0 AF A0 82 F0 A0 81 95 E4 B9 80", ""},
      {"EUC-TW planes 4 to 7 written", ef_utf8_parser_new, ef_euctw_conv_new,
       "F0 A0 82 86 F0 A0 83 91 F0 AF A0 82 F0 A0 81 95 E4 B9 80",
       "8E A4 A1 A1 8E A5 A1 A1 8E A6 A1 A1 8E A7 A1 A1 8E A4 A1 A2", ""},
  });
}

// The Unicode parsers drop different units: UTF-8 reports byte by byte, UTF-16 a whole two-byte
// unit. ED A0 80 would decode to U+D800 and F4 90 80 80 to U+110000, one past the last code point.
// In D8 3D D8 3D DE 00 only the first unit is dropped; the second still pairs with DE 00: 0x10000
// + (0x3D << 10) + 0x200 = U+1F600.
TEST(Fidelity, UnicodeFormsReadOnlyScalarValues) {
  run_cases({
      {"UTF-8 encoded surrogate", ef_utf8_parser_new, ef_utf16_conv_new, "41 ED A0 80 42",
       "00 41 00 42", "1+1 2+1 3+1"},
      {"UTF-8 above U+10FFFF", ef_utf8_parser_new, ef_utf16_conv_new, "F4 90 80 80 41", "00 41",
       "0+1 1+1 2+1 3+1"},
      {"UTF-8 five-byte form", ef_utf8_parser_new, ef_utf8_conv_new, "F8 88 80 80 80 41", "41",
       "0+1 1+1 2+1 3+1 4+1"},
      {"UTF-16LE lone high surrogate", ef_utf16le_parser_new, ef_utf8_conv_new,
       "41 00 00 D8 42 00 43 00", "41 42 43", "2+2"},
      {"UTF-16BE lone low surrogate", ef_utf16_parser_new, ef_utf8_conv_new, "DC 00 30 42",
       "E3 81 82", "0+2"},
      {"UTF-16BE pair after a lone high surrogate", ef_utf16_parser_new, ef_utf8_conv_new,
       "D8 3D D8 3D DE 00", "F0 9F 98 80", "0+2"},
  });
}

// A lead outside the encoding takes its trail with it: FD 41 is reported as one run of two, so the
// 41 does not reappear as the letter A. This differs from a valid lead with an impossible trail,
// where the second byte is kept.
TEST(Fidelity, ShiftJisX0213ReadsWhatItWrites) {
  run_cases({
      {"plane 2", ef_sjisx0213_parser_new, ef_utf8_conv_new, "F0 41 F0 42 41",
       "E4 B8 82 E4 B8 8F 41", ""},
      {"leads FD..FF are outside the encoding", ef_sjisx0213_parser_new, ef_utf8_conv_new,
       "61 FD 41 62", "61 62", "1+2"},
  });
}

// Unassigned bytes count as characters here: they reach the hook as 3F and the skip listener hears
// nothing. In the 8859-7 row A4, A5 and AA become U+20AC, U+20AF and U+037A, while AE, which has
// no character, becomes 3F.
TEST(Fidelity, Iso8859PartsAgreeWithTheirStandards) {
  run_cases({
      {"8859-2 no-break space", ef_iso8859_2_parser_new, ef_utf8_conv_new, "A0 41", "C2 A0 41", ""},
      {"8859-16 no-break space", ef_iso8859_16_parser_new, ef_utf8_conv_new, "A0", "C2 A0", ""},
      {"8859-5 section sign", ef_iso8859_5_parser_new, ef_utf8_conv_new, "FD AD", "C2 A7 C2 AD",
       ""},
      {"8859-8 multiplication and division signs", ef_iso8859_8_parser_new, ef_utf8_conv_new,
       "AA BA", "C3 97 C3 B7", ""},
      {"8859-8 unassigned", ef_iso8859_8_parser_new, ef_utf8_conv_new, "A1 BF FB", "3F 3F 3F", ""},
      {"8859-7 of 2003", ef_iso8859_7_parser_new, ef_utf8_conv_new, "A4 A5 AA AE",
       "E2 82 AC E2 82 AF CD BA 3F", ""},
      {"8859-6 unassigned", ef_iso8859_6_parser_new, ef_utf8_conv_new, "C7 DB", "D8 A7 3F", ""},
      {"TIS-620 unassigned", ef_tis620_2533_parser_new, ef_utf8_conv_new, "A1 DB FF",
       "E0 B8 81 3F 3F", ""},
  });
}

// Being close to a part's range is not enough to be written. U+0627 is C7 in 8859-6, a distance of
// 0x560; the same distance would put U+061C at BC, which the part leaves unassigned, so the hook
// gets it. Likewise U+00D0 must not become D0 in 8859-9, where that byte is another letter.
TEST(Fidelity, Iso8859WritesOnlyWhatThePartHolds) {
  run_cases({
      {"café to 8859-5", ef_utf8_parser_new, ef_iso8859_5_conv_new, "63 61 66 C3 A9", "63 61 66 3F",
       ""},
      {"section sign to 8859-5", ef_utf8_parser_new, ef_iso8859_5_conv_new, "C2 A7 D0 96", "FD B6",
       ""},
      {"currency sign to 8859-15", ef_utf8_parser_new, ef_iso8859_15_conv_new, "C2 A4 E2 82 AC",
       "3F A4", ""},
      {"Latin-1 letters to 8859-8", ef_utf8_parser_new, ef_iso8859_8_conv_new, "C3 97 C3 A9",
       "AA 3F", ""},
      {"dotless i to 8859-9, y-diaeresis kept", ef_utf8_parser_new, ef_iso8859_9_conv_new,
       "C4 B1 C3 BF C3 90", "FD FF 3F", ""},
      {"U+061C to 8859-6", ef_utf8_parser_new, ef_iso8859_6_conv_new, "D8 9C D8 A7", "3F C7", ""},
      {"C1 controls are their bytes", ef_utf8_parser_new, ef_iso8859_1_conv_new, "C2 85 C2 9B 41",
       "85 9B 41", ""},
      {"C1 controls to TIS-620", ef_utf8_parser_new, ef_tis620_2533_conv_new, "C2 80 E0 B8 81",
       "80 A1", ""},
      {"C1 controls to TCVN", ef_utf8_parser_new, ef_tcvn5712_3_1993_conv_new, "C2 9F", "9F", ""},
  });
}

// JIS X 0213:2000 characters that Unicode 3.2 encoded, the two JIS X 0208
// additions of 1990 and the ideographs above the BMP; the 2004 edition's
// additions (AE A1) are not the encoding's.
TEST(Fidelity, JisX0213ReadsEveryCharacterOfItsEdition) {
  // The Shift_JIS forms follow from row and cell. A2 B6 is row 2, cell 22: the lead is 81 and, the
  // row being even, the trail is 22 + 0x9E = B4. The prefix 8F selects plane 2, so 8F A1 A1, row 1
  // cell 1 there, becomes F0 40.
  run_cases({
      {"EUC-JISX0213 read", ef_eucjisx0213_parser_new, ef_utf8_conv_new,
       "A2 B6 F4 A5 8F A1 A1 AE A2 A6 DF AE A1",
       "E3 80 BB E5 87 9C F0 A0 82 89 F0 A0 80 8B E2 93 BA 3F", ""},
      {"EUC-JISX0213 written", ef_utf8_parser_new, ef_eucjisx0213_conv_new,
       "E3 80 BB E5 87 9C F0 A0 82 89 F0 A0 80 8B E2 93 BA", "A2 B6 F4 A5 8F A1 A1 AE A2 A6 DF",
       ""},
      {"Shift_JISX0213 both ways", ef_eucjisx0213_parser_new, ef_sjisx0213_conv_new,
       "A2 B6 F4 A5 8F A1 A1 AE A2 A6 DF", "81 B4 EA A3 F0 40 87 A0 83 DD", ""},
      {"Shift_JISX0213 read", ef_sjisx0213_parser_new, ef_utf8_conv_new, "81 B4 F0 40",
       "E3 80 BB F0 A0 82 89", ""},
  });
}

// The 25 plane-1 codes that stand for a base letter and a combining mark
// (A4 F7 is U+304B U+309A), in code order, as glibc's iconv reads and
// writes them.
#define PAIRS_UTF8                                                                                \
  "E3 81 8B E3 82 9A E3 81 8D E3 82 9A E3 81 8F E3 82 9A E3 81 91 E3 82 9A E3 81 93 E3 82 9A E3 " \
  "82 AB E3 82 9A E3 82 AD E3 82 9A E3 82 AF E3 82 9A E3 82 B1 E3 82 9A E3 82 B3 E3 82 9A E3 82 " \
  "BB E3 82 9A E3 83 84 E3 82 9A E3 83 88 E3 82 9A E3 87 B7 E3 82 9A C3 A6 CC 80 C9 94 CC 80 C9 " \
  "94 CC 81 CA 8C CC 80 CA 8C CC 81 C9 99 CC 80 C9 99 CC 81 C9 9A CC 80 C9 9A CC 81 CB A9 CB A5 " \
  "CB A5 CB A9"
// Must stay in step with PAIRS_UTF8, code for code: the tests compare whole strings, so one entry
// moved in one form breaks conversions between the forms.
#define PAIRS_EUC                                                                                 \
  "A4 F7 A4 F8 A4 F9 A4 FA A4 FB A5 F7 A5 F8 A5 F9 A5 FA A5 FB A5 FC A5 FD A5 FE A6 F8 AB C4 AB " \
  "C8 AB C9 AB CA AB CB AB CC AB CD AB CE AB CF AB E5 AB E6"
// The same codes folded into Shift_JIS: A4 F7 is row 4, cell 87, giving 82 and 87 + 0x9E = F5. In
// the odd row 5 the trail starts from 0x3F and steps over 7F, so A5 F7 gives 83 and 87 + 0x3F + 1
// = 97.
#define PAIRS_SJIS                                                                                \
  "82 F5 82 F6 82 F7 82 F8 82 F9 83 97 83 98 83 99 83 9A 83 9B 83 9C 83 9D 83 9E 83 F6 86 63 86 " \
  "67 86 68 86 69 86 6A 86 6B 86 6C 86 6D 86 6E 86 85 86 86"
// The EUC bytes with the high bit cleared, A4 F7 becoming 24 77, between the escape that puts
// plane 1 in G0 and the one that returns to ASCII. The final 61 is the text that needs the return,
// so the tests append " 61" to the other forms when comparing with this one.
#define PAIRS_JP3                                                                                 \
  "1B 24 28 4F 24 77 24 78 24 79 24 7A 24 7B 25 77 25 78 25 79 25 7A 25 7B 25 7C 25 7D 25 7E 26 " \
  "78 2B 44 2B 48 2B 49 2B 4A 2B 4B 2B 4C 2B 4D 2B 4E 2B 4F 2B 65 2B 66 1B 28 42 61"

// The pair has to survive in both directions and between legacy encodings, where the parser hands
// over two characters and the converter must join them again. In the EUC-JP row, A4 F7 AB C9 gives
// four characters, of which only the first has a code there, hence A4 AB and three hook marks.
TEST(Fidelity, JisX0213PairCodesGiveBaseAndMark) {
  run_cases({
      {"EUC-JISX0213 read", ef_eucjisx0213_parser_new, ef_utf8_conv_new, PAIRS_EUC, PAIRS_UTF8, ""},
      {"EUC-JISX0213 written", ef_utf8_parser_new, ef_eucjisx0213_conv_new, PAIRS_UTF8, PAIRS_EUC,
       ""},
      {"Shift_JISX0213 read", ef_sjisx0213_parser_new, ef_utf8_conv_new, PAIRS_SJIS, PAIRS_UTF8,
       ""},
      {"Shift_JISX0213 written", ef_utf8_parser_new, ef_sjisx0213_conv_new, PAIRS_UTF8, PAIRS_SJIS,
       ""},
      {"ISO-2022-JP-3 read", ef_iso2022jp3_parser_new, ef_utf8_conv_new, PAIRS_JP3,
       PAIRS_UTF8 " 61", ""},
      {"ISO-2022-JP-3 written", ef_utf8_parser_new, ef_iso2022jp3_conv_new, PAIRS_UTF8 " 61",
       PAIRS_JP3, ""},
      {"compound text read", ef_xct_parser_new, ef_utf8_conv_new,
       "1B 24 28 4F 24 77 2B 65 1B 28 42", "E3 81 8B E3 82 9A CB A9 CB A5", ""},
      // The parser's two characters come back together as the code.
      {"EUC-JISX0213 to itself", ef_eucjisx0213_parser_new, ef_eucjisx0213_conv_new, PAIRS_EUC,
       PAIRS_EUC, ""},
      {"EUC-JISX0213 to Shift_JISX0213", ef_eucjisx0213_parser_new, ef_sjisx0213_conv_new,
       PAIRS_EUC, PAIRS_SJIS, ""},
      {"Shift_JISX0213 to ISO-2022-JP-3", ef_sjisx0213_parser_new, ef_iso2022jp3_conv_new,
       PAIRS_SJIS " 61", PAIRS_JP3, ""},
      // JIS X 0208 holds the base letter, not the mark.
      {"EUC-JISX0213 to EUC-JP", ef_eucjisx0213_parser_new, ef_eucjp_conv_new, "A4 F7 AB C9",
       "A4 AB 3F 3F 3F", ""},
  });
}

// Looking for the mark after a base letter: a base at the end of the input,
// a base before another base, a mark alone (U+309A: no code of its own), a
// tone letter that is both a mark and a base, a pair followed by its mark,
// a base before ASCII, a mark JIS X 0213 holds alone after a pair.
TEST(Fidelity, JisX0213PairsTakeOnlyTheirOwnMark) {
  // Matching runs left to right and a mark already used is not used again: in the tone letter row
  // the first two characters become 86 85, and the third is written alone as 86 84 instead of
  // pairing backwards as 86 86. A leftover U+0300 has its own code AB DC, but a leftover U+309A
  // has none and gives 3F. In the last row the final A4 is an unfinished character, neither
  // written nor reported.
  run_cases({
      {"base at the end", ef_utf8_parser_new, ef_eucjisx0213_conv_new, "E3 81 8B", "A4 AB", ""},
      {"base before a base", ef_utf8_parser_new, ef_eucjisx0213_conv_new,
       "E3 81 8B E3 81 8B E3 82 9A", "A4 AB A4 F7", ""},
      {"mark alone", ef_utf8_parser_new, ef_eucjisx0213_conv_new, "E3 82 9A 61", "3F 61", ""},
      {"tone letters", ef_utf8_parser_new, ef_sjisx0213_conv_new, "CB A9 CB A5 CB A9",
       "86 85 86 84", ""},
      {"pair and its mark again", ef_utf8_parser_new, ef_sjisx0213_conv_new,
       "E3 81 8B E3 82 9A E3 82 9A", "82 F5 3F", ""},
      {"base before ASCII", ef_utf8_parser_new, ef_iso2022jp3_conv_new, "E3 81 8B 61",
       "1B 24 28 4F 24 2B 1B 28 42 61", ""},
      {"acute after a pair", ef_utf8_parser_new, ef_eucjisx0213_conv_new, "C9 94 CC 81 CC 80",
       "AB C9 AB DC", ""},
      {"pair code cut", ef_eucjisx0213_parser_new, ef_utf8_conv_new, "A4 F7 A4",
       "E3 81 8B E3 82 9A", ""},
  });
}

// The parser gives the base with the code's last byte unread and the mark
// on that byte: a reset to either character reads it again, init and new
// input forget the mark, input that goes on where the mark is keeps it.
TEST(Fidelity, JisX0213PairMarkFollowsTheParserPosition) {
  struct form {
    const char *what;
    parser_new make;
    const char *pair;  // hex: the code of U+304B U+309A, then "A"
  };
  const form forms[] = {
      {"EUC-JISX0213", ef_eucjisx0213_parser_new, "A4 F7 41"},
      {"Shift_JISX0213", ef_sjisx0213_parser_new, "82 F5 41"},
      {"ISO-2022-JP-3", ef_iso2022jp3_parser_new, "1B 24 28 4F 24 77 1B 28 42 41"},
      {"compound text", ef_xct_parser_new, "1B 24 28 4F 24 77 1B 28 42 41"}};
  // Reads one character and renders it as set number and bytes, so a failure shows which of the
  // two differs. Each call moves the parser on, which makes the order of the checks below part of
  // the test.
  auto code = [](ef_parser *p) {
    ef_char ch;
    if (!ef_parser_next_char(p, &ch)) return std::string("none");
    char buf[32];
    snprintf(buf, sizeof(buf), "%d:%s", ch.cs, hex(bytes(ch.ch, ch.ch + ch.size)).c_str());
    return std::string(buf);
  };
  const std::string base = std::to_string(ISO10646_UCS4) + ":00 00 30 4B";
  const std::string mark = std::to_string(ISO10646_UCS4) + ":00 00 30 9A";
  const std::string a = std::to_string(US_ASCII) + ":41";
  for (const form &f : forms) {
    SCOPED_TRACE(f.what);
    bytes in = from_hex(f.pair);
    ef_parser *p = f.make();
    p->set_input(p, in.data(), in.size());
    EXPECT_EQ(code(p), base);
    // Steps back over the character just read. After the base this must also forget the owed mark,
    // otherwise the next read would give the mark instead of the base.
    __ef_parser_full_reset(p);
    EXPECT_EQ(code(p), base);
    EXPECT_EQ(code(p), mark);
    // Stepping back from the mark goes to the mark alone, not to the start of the code: the base
    // has already been delivered and would otherwise come out twice.
    __ef_parser_full_reset(p);
    EXPECT_EQ(code(p), mark);
    EXPECT_EQ(code(p), a);
    EXPECT_EQ(code(p), "none");

    p->set_input(p, in.data(), in.size());
    EXPECT_EQ(code(p), base);
    p->set_input(p, p->cur, p->remaining);  // the rest, presented again
    EXPECT_EQ(code(p), mark);

    p->set_input(p, in.data(), in.size());
    EXPECT_EQ(code(p), base);
    // This buffer exists while the first one is still alive, so its address differs from the place
    // where the mark is owed. That difference is what tells new input from input that goes on. A
    // line feed is used because it reads as ASCII whichever set G0 holds.
    bytes other = from_hex("0A");  // a new buffer (G0 may still hold JIS X 0213)
    p->set_input(p, other.data(), other.size());
    EXPECT_EQ(code(p), std::to_string(US_ASCII) + ":0A");

    p->set_input(p, in.data(), in.size());
    EXPECT_EQ(code(p), base);
    // Position and length are saved before init, which may change them. The same address is then
    // presented again, as in the continuing case above, but the mark must be gone. What the lone
    // last byte reads as depends on the encoding (F7, F5 or 77), so the check only rules out the
    // mark.
    const unsigned char *at = p->cur;
    uint32_t left = p->remaining;
    p->init(p);
    p->set_input(p, at, left);  // the code's last byte alone, read as the parser reads it
    EXPECT_NE(code(p), mark);
    p->destroy(p);
  }
}

// The character must be written from the encoding's own planes even when it arrives as a JIS X
// 0212 code. Copying 8F A2 C2 through would be wrong, since 8F selects plane 2 in EUC-JISX0213.
// Row 9, cell 3 is A9 A3 in EUC, 85 42 in Shift_JIS form and 29 23 in seven bits.
TEST(Fidelity, JisX0213EncodingsPreferTheirPlanes) {
  run_cases({
      {"inverted exclamation to EUC-JISX0213", ef_utf8_parser_new, ef_eucjisx0213_conv_new,
       "C2 A1 C2 A4 C2 A0", "A9 A3 A9 A4 A9 A2", ""},
      {"inverted exclamation to Shift_JISX0213", ef_utf8_parser_new, ef_sjisx0213_conv_new, "C2 A1",
       "85 42", ""},
      {"inverted exclamation to ISO-2022-JP-3", ef_utf8_parser_new, ef_iso2022jp3_conv_new,
       "C2 A1 61", "1B 24 28 4F 29 23 1B 28 42 61", ""},
      {"JIS X 0212 from EUC-JP to EUC-JISX0213", ef_eucjp_parser_new, ef_eucjisx0213_conv_new,
       "8F A2 C2", "A9 A3", ""},
      {"JIS X 0212 from EUC-JP to ISO-2022-JP-3", ef_eucjp_parser_new, ef_iso2022jp3_conv_new,
       "8F A2 C2 61", "1B 24 28 4F 29 23 1B 28 42 61", ""},
  });
}

// Which set may stand in depends on the target. The circled one is refused by EUC-JP, written as
// 87 40 (row 13, cell 1) in Shift_JIS, and in ISO-2022-JP-2 taken from the Korean set as 28 67.
// There the no-break space goes through Latin-1 in G2: ESC N, then A0 without its high bit, 20.
TEST(Fidelity, JisX0208EncodingsWriteOnlyJisX0208Codes) {
  run_cases({
      {"no-break space and circled one to EUC-JP", ef_utf8_parser_new, ef_eucjp_conv_new,
       "C2 A0 E2 91 A0 C2 A1", "3F 3F 8F A2 C2", ""},
      {"JIS X 0213 only from EUC-JISX0213 to EUC-JP", ef_eucjisx0213_parser_new, ef_eucjp_conv_new,
       "A9 A2 A9 A3 A4 A2", "3F 8F A2 C2 A4 A2", ""},
      {"to Shift_JIS: NEC row 13 where it has the character", ef_utf8_parser_new, ef_sjis_conv_new,
       "C2 A0 E2 91 A0 E3 81 82", "3F 87 40 82 A0", ""},
      {"JIS X 0213 only from Shift_JISX0213 to Shift_JIS", ef_sjisx0213_parser_new,
       ef_sjis_conv_new, "85 41 82 A0", "3F 82 A0", ""},
      {"to ISO-2022-JP", ef_utf8_parser_new, ef_iso2022jp_7_conv_new, "C2 A0 E2 91 A0 61",
       "3F 3F 61", ""},
      {"to ISO-2022-JP-2: the other sets it can write", ef_utf8_parser_new, ef_iso2022jp2_conv_new,
       "E2 91 A0 61 C2 A0", "1B 24 28 43 28 67 1B 28 42 61 1B 2E 41 1B 4E 20", ""},
  });
}

// A Johab code is a set top bit and three five-bit fields for initial, vowel and final. 88 61
// splits into 2, 3, 1: an initial, a vowel and an empty final, a full syllable. 88 41 splits into
// 2, 2, 1, where the vowel is empty too, so it is the initial letter alone.
TEST(Fidelity, JohabLettersByTheirCombinationCodes) {
  run_cases({
      {"read", ef_johab_parser_new, ef_utf8_conv_new, "88 41 84 44 84 61 87 A1",
       "E3 84 B1 E3 84 B3 E3 85 8F E3 85 A3", ""},
      {"written", ef_utf8_parser_new, ef_johab_conv_new, "E3 84 B1 E3 84 B3 E3 85 A3 E3 85 A4",
       "88 41 84 44 87 A1 DA D4", ""},
      {"from EUC-KR", ef_euckr_parser_new, ef_johab_conv_new, "A4 A1 B0 A1", "88 41 88 61", ""},
      {"to EUC-KR and UHC", ef_johab_parser_new, ef_euckr_conv_new, "88 41 88 61", "A4 A1 B0 A1",
       ""},
      {"to UHC", ef_johab_parser_new, ef_uhc_conv_new, "84 61", "A4 BF", ""},
  });
}

// Neighbouring private use code points can have codes of different length: U+E816 is the two-byte
// FE 51, but U+E815 just before it needs the four bytes 83 36 C9 34. Treating the block as one
// range would garble one of them.
TEST(Fidelity, Gb18030CarriesAllOfUnicode) {
  run_cases({
      {"two-byte additions read", ef_gb18030_2000_parser_new, ef_utf8_conv_new,
       "A2 E3 A8 BF FE 50 FE 51 AA A1 A1 40", "E2 82 AC C7 B9 E2 BA 81 EE A0 96 EE 80 80 EE 93 86",
       ""},
      {"two-byte additions written", ef_utf8_parser_new, ef_gb18030_2000_conv_new,
       "E2 82 AC C7 B9 E2 BA 81 EE A0 96 EE 80 80 EE 93 86 E3 80 BE",
       "A2 E3 A8 BF FE 50 FE 51 AA A1 A1 40 A9 89", ""},
      {"private use beside the additions has four bytes", ef_utf8_parser_new,
       ef_gb18030_2000_conv_new, "EE A0 95 EE A6 8C", "83 36 C9 34 83 36 ED 35", ""},
      {"GBK keeps its own repertoire", ef_utf8_parser_new, ef_gbk_conv_new, "E2 82 AC", "3F", ""},
  });
}

// A converter given a character of a set it does not write takes it
// through UCS-4 when the encoding holds it under another set; only what
// the encoding lacks reaches the hook.
TEST(Fidelity, OtherSetsTheEncodingHoldsAreWritten) {
  // In the ISO-2022-KR row the closing 21 3F is one two-byte code, the multiplication sign (A1 BF
  // in EUC-KR), and not a mark from the hook. The two 8859-2 rows must agree although their
  // parsers deliver the characters in different ways.
  run_cases({
      {"Greek and times from EUC-JP to EUC-KR", ef_eucjp_parser_new, ef_euckr_conv_new,
       "A6 C1 A1 DF", "A5 E1 A1 BF", ""},
      {"e-acute, no-break space, l-stroke from 8859-2 to 8859-1", ef_iso8859_2_parser_new,
       ef_iso8859_1_conv_new, "E9 A0 B3", "E9 A0 3F", ""},
      {"the same from the byte-for-byte 8859-2 reading", ef_iso8859_2_plain_parser_new,
       ef_iso8859_1_conv_new, "E9 A0 B3", "E9 A0 3F", ""},
      {"kanji and kana from EUC-JP to GB 18030", ef_eucjp_parser_new, ef_gb18030_2000_conv_new,
       "B0 A1 A4 A2", "81 84 A4 A2", ""},
      {"Greek and times from Shift_JIS to Big5", ef_sjis_parser_new, ef_big5_conv_new,
       "83 BF 81 7E", "A3 5C A1 D1", ""},
      {"Cyrillic from EUC-KR to 8859-5", ef_euckr_parser_new, ef_iso8859_5_conv_new, "AC A7 AC D1",
       "A1 D0", ""},
      {"hanzi from Big5 to EUC-JP", ef_big5_parser_new, ef_eucjp_conv_new, "A4 40 A3 44",
       "B0 EC A6 A1", ""},
      {"Greek from GBK to Shift_JIS, a hanzi it lacks to the hook", ef_gbk_parser_new,
       ef_sjis_conv_new, "A6 C1 B0 A1", "83 BF 3F", ""},
      {"Greek from 8859-7 to EUC-JP", ef_iso8859_7_parser_new, ef_eucjp_conv_new, "E1 B0",
       "A6 C1 A1 EB", ""},
      {"Cyrillic from KOI8-R to EUC-KR", ef_koi8_r_parser_new, ef_euckr_conv_new, "C1", "AC D1",
       ""},
      {"from EUC-TW to ISO-2022-KR", ef_euctw_parser_new, ef_iso2022kr_conv_new, "A4 A1 A2 B2",
       "1B 24 29 43 0E 23 30 21 3F", ""},
      {"Hangul to EUC-JP goes to the hook", ef_johab_parser_new, ef_eucjp_conv_new, "88 61 41",
       "3F 41", ""},
  });
}

// C1 controls read by the ISO 2022 parsers are written as their bytes only
// where those bytes are controls to the encoding's readers.
TEST(Fidelity, C1ControlsNeverBecomeOtherCharacters) {
  // The 41 after the control shows the damage a raw byte would do: 85 41 is one two-byte code in
  // the Shift_JIS layout. GB 18030 has a form for it instead: four-byte codes from 81 30 81 30
  // start at U+0080, so U+0085 is five further on, 81 30 81 35.
  run_cases({
      {"8859-1 NEL to Shift_JIS, where 85 is a lead byte", ef_iso8859_1_plain_parser_new,
       ef_sjis_conv_new, "85 41", "3F 41", ""},
      {"8859-1 CSI to HZ, a 7-bit encoding", ef_iso8859_1_plain_parser_new, ef_hz_conv_new, "9B 41",
       "3F 41", ""},
      {"8859-1 NEL to GB 18030 in its four-byte form", ef_iso8859_1_plain_parser_new,
       ef_gb18030_2000_conv_new, "85", "81 30 81 35", ""},
      {"8859-1 NEL to KOI8-R, where 85 is a box piece", ef_iso8859_1_plain_parser_new,
       ef_koi8_r_conv_new, "85 41", "3F 41", ""},
      {"EUC-JP keeps C1 but not the single shifts", ef_iso8859_1_plain_parser_new,
       ef_eucjp_conv_new, "85 8E 41 8F 42", "85 3F 41 3F 42", ""},
      {"TIS-620 keeps C1 but not the single shifts", ef_utf8_parser_new, ef_tis620_2533_conv_new,
       "C2 85 C2 8E 41", "85 3F 41", ""},
      {"a C1 control of EUC-JP to Big5", ef_eucjp_parser_new, ef_big5_conv_new, "85 B0 EC",
       "3F A4 40", ""},
  });
}

// The EUC parsers read the C1 bytes (but SS2 and SS3) as U+0080..U+009F;
// their converters write those code points back as the bytes, as glibc's
// EUC-JP and EUC-KR do. U+008E and U+008F stay unwritten: read back they
// would shift the character after them.
TEST(Fidelity, EucC1ControlsSurviveUnicode) {
  // The refused 8E matters because the EUC parsers treat it as a shift: the first test in this
  // suite shows 8E 41 read back as 41 with one byte skipped. Here the hook writes 3F in its place
  // and the 41 after it stays intact.
  run_cases({
      {"EUC-JP from UTF-8", ef_utf8_parser_new, ef_eucjp_conv_new,
       "61 C2 80 C2 85 C2 8E C2 8F C2 9B C2 9F 62", "61 80 85 3F 3F 9B 9F 62", ""},
      {"EUC-JISX0213 from UTF-8", ef_utf8_parser_new, ef_eucjisx0213_conv_new, "C2 85 C2 9F",
       "85 9F", ""},
      {"EUC-KR from UTF-8", ef_utf8_parser_new, ef_euckr_conv_new, "C2 85 C2 8E 41 C2 9B",
       "85 3F 41 9B", ""},
      {"EUC-CN from UTF-8", ef_utf8_parser_new, ef_euccn_conv_new, "C2 85 C2 9B", "85 9B", ""},
      {"EUC-TW from UTF-8", ef_utf8_parser_new, ef_euctw_conv_new, "C2 85 C2 8E C2 9B", "85 3F 9B",
       ""},
      {"EUC-KR from UTF-16", ef_utf16le_parser_new, ef_euckr_conv_new, "85 00 41 00", "85 41", ""},
  });
}

}  // namespace
