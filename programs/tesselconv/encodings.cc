// The encoding-name table of tesselconv. To add an encoding, include its
// constructors' header and add one line to the table below.
#include "encodings.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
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
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_iso2022cn_conv.h>
#include <tessel/ef_iso2022cn_parser.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_conv.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_xct_conv.h>
#include <tessel/ef_xct_parser.h>

namespace tesselconv {
namespace {

// A converter around one of libtessel's, rewriting its output bytes:
// dropping the byte-order mark the UTF-32 converter writes first, swapping
// the bytes of every 32-bit unit (little-endian UTF-32 from the big-endian
// converter), or putting a byte-order mark in front of the first output.
// The inner converter reads the parser itself, so it keeps its fast paths.
struct wrapped_conv {
  // Has to stay the first member: the three callbacks receive an ef_conv pointer and cast it
  // straight to wrapped_conv, and wrapped_destroy frees the whole object through that same
  // pointer.
  ef_conv base;
  // Owned by the wrapper: created in wrap_conv and destroyed in wrapped_destroy.
  ef_conv *inner;
  // Fixed at construction, unlike drop_mark, which is used up by the first output; wrapped_init
  // copies this value back so that a restarted stream expects the mark again.
  bool inner_marks;             // the inner converter writes a 4-byte mark first
  bool drop_mark;               // that mark is still to come, to be dropped
  bool swap32;                  // swap the bytes of each 32-bit unit
  // Borrowed, so it must outlive the converter; the callers here pass static arrays, or null with
  // a length of 0.
  const unsigned char *prefix;  // written before the first output byte
  size_t prefix_len;
  // Set once a call has produced real output, which is also the moment the prefix goes out.
  bool started;
};

// Puts both converters back at the start of a stream: the prefix is due again, and so is the
// removal of the inner mark if there is one.
void wrapped_init(ef_conv *conv) {
  wrapped_conv *w = reinterpret_cast<wrapped_conv *>(conv);
  w->inner->init(w->inner);
  w->started = false;
  w->drop_mark = w->inner_marks;
}
void wrapped_destroy(ef_conv *conv) {
  wrapped_conv *w = reinterpret_cast<wrapped_conv *>(conv);
  w->inner->destroy(w->inner);
  free(conv);
}
// Lets the inner converter write directly into the caller's buffer, just past the room kept for
// the prefix, then edits those bytes in place. The order matters: the inner mark is removed first,
// the prefix is filled in only once a character is known to follow, and the swap covers the
// converted bytes but not the prefix. A result of 0 means that nothing was written, either because
// the input gave nothing or because the buffer is too small.
size_t wrapped_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  wrapped_conv *w = reinterpret_cast<wrapped_conv *>(conv);
  // Copied on every call because the caller sets the hook on the outer object after construction,
  // as main.cc does with count_illegal; the inner converter would otherwise go on without it.
  w->inner->illegal_char = conv->illegal_char;
  size_t skip = w->started ? 0 : w->prefix_len;
  // Checked before the parser is touched, so a refused call loses no input. With the 4-byte UTF-32
  // prefix the least size is 12: 4 for the prefix, 4 for the inner mark that is dropped later, and
  // 4 for one character.
  if (size < skip + 8) return 0;  // the mark and one character always fit
  unsigned char *out = dst + skip;
  size_t n = w->inner->convert(w->inner, out, size - skip, parser);
  // `started` stays false here, so an empty input produces no lone byte-order mark and a later
  // buffer can still begin with one.
  if (n == 0) return 0;
  if (w->drop_mark) {
    // The inner converter's mark comes first, alone or with characters.
    w->drop_mark = false;
    // Relies on the first non-empty inner output holding the full 4-byte mark. With n = 12, the
    // mark and two characters, bytes 4 to 11 move down to 0 to 7 and n becomes 8; the ranges
    // overlap, hence memmove.
    n -= 4;
    memmove(out, out + 4, n);
    if (n == 0) return 0;  // nothing after the mark: the input is done
  }
  if (!w->started) {
    w->started = true;
    // Fills the gap left in front of `out`. On later calls `skip` is 0, so the output starts at
    // dst itself.
    if (skip) memcpy(dst, w->prefix, skip);
  }
  if (w->swap32) {
    // Steps over whole units only. The first two bytes are saved because they are overwritten
    // first: 00 01 F6 00 (U+1F600) becomes 00 F6 01 00.
    for (size_t i = 0; i + 4 <= n; i += 4) {
      unsigned char a = out[i], b = out[i + 1];
      out[i] = out[i + 3], out[i + 1] = out[i + 2], out[i + 2] = b, out[i + 3] = a;
    }
  }
  return skip + n;
}

// Builds a wrapper that owns a new inner converter, or returns null with nothing left allocated
// when either allocation fails. `drop_mark` tells it that the inner converter begins with a 4-byte
// mark; passing true for one that does not would cost the first character.
ef_conv *wrap_conv(ef_conv *(*inner_new)(void), bool drop_mark, bool swap32,
                   const unsigned char *prefix, size_t prefix_len) {
  // Zeroed memory leaves `started` false, so the wrapper can convert without a call to init first;
  // main.cc does not make one.
  wrapped_conv *c = static_cast<wrapped_conv *>(calloc(1, sizeof(wrapped_conv)));
  if (!c) return nullptr;
  if (!(c->inner = inner_new())) {
    free(c);
    return nullptr;
  }
  c->base.init = wrapped_init;
  c->base.destroy = wrapped_destroy;
  c->base.convert = wrapped_convert;
  c->base.illegal_char = nullptr;
  // Both are set: inner_marks remembers the property for later restarts, while drop_mark is the
  // state of the current stream.
  c->inner_marks = c->drop_mark = drop_mark;
  c->swap32 = swap32;
  c->prefix = prefix;
  c->prefix_len = prefix_len;
  return &c->base;
}

// U+FEFF with the low byte first. The marks are stored exactly as they are written, since the swap
// in wrapped_convert does not reach the prefix.
const unsigned char utf16le_mark[] = {0xFF, 0xFE};
const unsigned char utf32le_mark[] = {0xFF, 0xFE, 0x00, 0x00};

// UTF-16 and UTF-32 as they are usually written on this kind of machine:
// a mark, then little-endian.
ef_conv *utf16_marked_conv_new(void) {
  // The inner converter is already little-endian and writes no mark of its own, so the prefix is
  // all the wrapper adds.
  return wrap_conv(ef_utf16le_conv_new, false, false, utf16le_mark, 2);
}
ef_conv *utf32_marked_conv_new(void) {
  // All three steps apply. For the letter A the inner converter gives 4 mark bytes and 00 00 00
  // 41; the mark is dropped, the unit becomes 41 00 00 00, and with FF FE 00 00 in front the first
  // call returns 8.
  return wrap_conv(ef_utf32_conv_new, true, true, utf32le_mark, 4);
}
// The null prefix is not read, because its length of 0 makes wrapped_convert skip the copy.
ef_conv *utf32be_conv_new(void) { return wrap_conv(ef_utf32_conv_new, true, false, nullptr, 0); }
ef_conv *utf32le_conv_new(void) { return wrap_conv(ef_utf32_conv_new, true, true, nullptr, 0); }

// ASCII: bytes 00..7F; any other byte is malformed, any other character
// cannot be written.
int ascii_next_char(ef_parser *p, ef_char *ch) {
  // Once set, at_end holds until ascii_set_input supplies another buffer.
  if (p->at_end) return 0;
  // A result of 0 has two meanings, told apart by at_end: set here for an exhausted buffer, left
  // clear below for a malformed byte.
  if (p->remaining == 0) {
    p->at_end = 1;
    return 0;
  }
  // Records where this character begins. ascii_convert depends on it to step back when the output
  // is full, and main.cc works out the offset of an unconvertible character from mark_remaining.
  __ef_parser_mark(p);
  unsigned char b = p->cur[0];
  // Leaves before the increment, so the malformed byte is still the current one when the caller
  // deals with it.
  if (b >= 0x80) return 0;  // the base function skips it
  ch->ch[0] = b;
  ch->size = 1;
  ch->property = 0;
  ch->cs = US_ASCII;
  __ef_parser_increment(p);
  return 1;
}
// Keeps a pointer to the caller's bytes without copying them, so the buffer has to stay unchanged
// while it is being parsed. The length is held in 32 bits; main.cc passes at most 64 KiB plus 4
// KiB of carry. Clearing at_end is what lets one parser go on from chunk to chunk.
void ascii_set_input(ef_parser *p, const unsigned char *bytes, size_t len) {
  p->cur = bytes;
  p->remaining = static_cast<uint32_t>(len);
  p->mark_remaining = 0;
  p->at_end = 0;
}
// Frees the parser alone; the input buffer belongs to whoever passed it to ascii_set_input.
void ascii_parser_destroy(ef_parser *p) { free(p); }
ef_parser *ascii_parser_new(void) {
  ef_parser *p = static_cast<ef_parser *>(calloc(1, sizeof(ef_parser)));
  if (!p) return nullptr;
  p->init = ef_parser_init;
  p->set_input = ascii_set_input;
  p->destroy = ascii_parser_destroy;
  p->next_char = ascii_next_char;
  // Run here so that a new parser is usable at once, as in line_feed_alone and only_controls in
  // main.cc, which call set_input without calling init.
  ef_parser_init(p);
  return p;
}

// The ASCII byte of `ch`, or -1.
int ascii_byte_of(const ef_char &ch) {
  // The quick path for what ascii_next_char produces. Anything that fails this test goes through
  // its Unicode value below, so ASCII characters delivered in another character set are still
  // found.
  if (ch.cs == US_ASCII && ch.size == 1 && ch.ch[0] < 0x80) return ch.ch[0];
  ef_char u;
  if (ch.cs == ISO10646_UCS4) {
    u = ch;
  } else if (!ef_map_to_ucs4(&u, &ch)) {
    return -1;
  }
  // The value decides, not the character set it came from: 00 00 00 41 gives 0x41 and is returned,
  // while 00 00 00 E9 gives 0xE9 and yields -1.
  uint32_t code = ef_bytes_to_int(u.ch, u.size);
  return code < 0x80 ? static_cast<int>(code) : -1;
}

// Pulls characters until the parser has no more or the output is full, and returns the number of
// bytes written. A character that did not fit is handed back to the parser, so the caller repeats
// the call with an empty buffer until it gets 0, as convert_buffer in main.cc does.
size_t ascii_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  size_t n = 0;
  ef_char ch;
  while (ef_parser_next_char(parser, &ch)) {
    // An empty character has nothing to write; passing it on would have the hook count it as one
    // that cannot be represented.
    if (ch.size == 0) continue;
    int b = ascii_byte_of(ch);
    if (b >= 0) {
      // The character has already been read by now, so the parser must step back or it would be
      // lost. With size 2 and the input ABC, this call returns AB and the next one begins at C.
      if (n == size) {
        __ef_parser_full_reset(parser);
        break;
      }
      dst[n++] = static_cast<unsigned char>(b);
    } else if (conv->illegal_char) {
      // The hook may write a replacement into the free space, or set `full` when it needs more
      // room. count_illegal in main.cc writes nothing and returns 0, so the character is counted
      // and dropped; with no hook it is dropped uncounted.
      int full = 0;
      size_t w = conv->illegal_char(conv, dst + n, size - n, &full, &ch);
      // `n` has not moved, so anything the hook wrote is not part of the result, and the hook is
      // called again for the same character on the next call.
      if (full) {
        __ef_parser_full_reset(parser);
        break;
      }
      n += w;
    }
  }
  return n;
}
// Empty because an ASCII stream keeps no state between calls.
void ascii_conv_init(ef_conv *) {}
void ascii_conv_destroy(ef_conv *conv) { free(conv); }
ef_conv *ascii_conv_new(void) {
  ef_conv *c = static_cast<ef_conv *>(calloc(1, sizeof(ef_conv)));
  if (!c) return nullptr;
  c->init = ascii_conv_init;
  c->destroy = ascii_conv_destroy;
  c->convert = ascii_convert;
  // Until a caller installs a hook, characters outside ASCII are dropped; main.cc installs one
  // unless -c or //IGNORE is given.
  c->illegal_char = nullptr;
  return c;
}

// A libtessel constructor reached through a local function: the table then
// holds local addresses, which need no symbol look-up when the program
// starts, and the loader binds only the constructors a run calls.
template <auto Ctor>
auto lazy() {
  // The deduced return type follows the constructor, so the same template fills both the parser
  // and the converter column, and a constructor put in the wrong column does not compile.
  return Ctor();
}

// name, aliases, parser, converter, note
const encoding table[] = {
    {"UTF-8", "UTF8 ISO-10646/UTF8 ISO-10646/UTF-8 ISO-IR-193 OSF05010001",
     lazy<ef_utf8_parser_new>, lazy<ef_utf8_conv_new>,
     "Unicode, one to four bytes a character; overlong forms, surrogates and values above U+10FFFF "
     "are malformed"},
    {"UTF-16", "UTF16", lazy<ef_utf16_parser_new>, utf16_marked_conv_new,
     "reads big-endian unless a byte-order mark says otherwise; writes a mark, then little-endian"},
    {"UTF-16BE", "UTF16BE", lazy<ef_utf16_parser_new>, lazy<ef_utf16_conv_new>,
     "big-endian, no mark written"},
    {"UTF-16LE", "UTF16LE", lazy<ef_utf16le_parser_new>, lazy<ef_utf16le_conv_new>,
     "little-endian, no mark written"},
    {"UTF-32", "UTF32", lazy<ef_utf32_parser_new>, utf32_marked_conv_new,
     "reads big-endian unless a byte-order mark says otherwise; writes a mark, then little-endian"},
    {"UTF-32BE",
     "UTF32BE UCS-4 UCS4 UCS-4BE ISO-10646 ISO-10646/UCS4 10646-1:1993 10646-1:1993/UCS4 CSUCS4 "
     "OSF00010104 "
     "OSF00010105 OSF00010106",
     lazy<ef_utf32_parser_new>, utf32be_conv_new, "big-endian, no mark written"},
    {"UTF-32LE", "UTF32LE UCS-4LE", lazy<ef_utf32le_parser_new>, utf32le_conv_new,
     "little-endian, no mark written"},
    // The ISO 2022 family.
    {"EUC-JP", "EUCJP EUC_JP CSEUCPKDFMTJAPANESE UJIS OSF00030010", lazy<ef_eucjp_parser_new>,
     lazy<ef_eucjp_conv_new>, "JIS X 0208 in GR, kana by SS2, JIS X 0212 by SS3"},
    {"EUC-JISX0213", "EUCJISX0213", lazy<ef_eucjisx0213_parser_new>, lazy<ef_eucjisx0213_conv_new>,
     "JIS X 0213 plane 1 in GR, kana by SS2, plane 2 by SS3"},
    {"EUC-KR", "EUCKR CSEUCKR OSF0004000A", lazy<ef_euckr_parser_new>, lazy<ef_euckr_conv_new>,
     "KS C 5601 in GR"},
    {"EUC-CN", "EUCCN GB2312 CSGB2312 CN-GB", lazy<ef_euccn_parser_new>, lazy<ef_euccn_conv_new>,
     "GB 2312 in GR"},
    {"EUC-TW", "EUCTW CSEUCTW OSF0005000A", lazy<ef_euctw_parser_new>, lazy<ef_euctw_conv_new>,
     "CNS 11643 plane 1 in GR, planes 2 to 7 by SS2 and a plane byte"},
    {"ISO-2022-JP", "CSISO2022JP ISO2022JP JIS", lazy<ef_iso2022jp_7_parser_new>,
     lazy<ef_iso2022jp_7_conv_new>, "7-bit; ASCII, JIS X 0201, JIS C 6226, JIS X 0208, JIS X 0212"},
    {"ISO-2022-JP-8", "ISO2022JP8", lazy<ef_iso2022jp_8_parser_new>, lazy<ef_iso2022jp_8_conv_new>,
     "ISO-2022-JP with JIS X 0201 kana in GR"},
    {"ISO-2022-JP-2", "CSISO2022JP2 ISO2022JP2", lazy<ef_iso2022jp2_parser_new>,
     lazy<ef_iso2022jp2_conv_new>, "adds GB 2312, KS C 5601 and Latin-1/Greek by G2"},
    {"ISO-2022-JP-3", "ISO2022JP3", lazy<ef_iso2022jp3_parser_new>, lazy<ef_iso2022jp3_conv_new>,
     "JIS X 0213 planes 1 and 2"},
    {"ISO-2022-KR", "CSISO2022KR ISO2022KR", lazy<ef_iso2022kr_parser_new>,
     lazy<ef_iso2022kr_conv_new>, "KS C 5601 by SO, designated once at the start"},
    {"ISO-2022-CN", "CSISO2022CN ISO2022CN", lazy<ef_iso2022cn_parser_new>,
     lazy<ef_iso2022cn_conv_new>,
     "GB 2312 and CNS 11643 planes 1 and 2; designations repeated after each line"},
    {"COMPOUND_TEXT", "CTEXT X-COMPOUND-TEXT", lazy<ef_xct_parser_new>, lazy<ef_xct_conv_new>,
     "X compound text with extended segments; Chinese sets follow the locale"},
    {"COMPOUND_TEXT-BIG5", "CTEXT-BIG5", lazy<ef_xct_parser_new>, lazy<ef_xct_big5_buggy_conv_new>,
     "compound text writing Big5 segments with the duplicated header"},
    {"ISO-2022", "ISO2022", lazy<ef_iso2022_parser_new>, nullptr,
     "any ISO 2022 stream, nothing designated at the start"},
    // CJK multi-byte encodings outside ISO 2022.
    {"SHIFT_JIS",
     "SJIS SHIFT-JIS MS_KANJI CSSHIFTJIS CP932 WINDOWS-31J MS932 CSWINDOWS31J SJIS-OPEN SJIS-WIN",
     lazy<ef_sjis_parser_new>, lazy<ef_sjis_conv_new>,
     "JIS X 0208 with the NEC row 13, the NEC-selected IBM rows and the IBM rows FA..FC (elsewhere "
     "SHIFT_JIS is often "
     "plain JIS X 0208)"},
    {"SHIFT_JISX0213", "SJISX0213 SHIFT_JIS-2004", lazy<ef_sjisx0213_parser_new>,
     lazy<ef_sjisx0213_conv_new>, "JIS X 0213 planes 1 and 2; leads FD..FF read as nothing"},
    {"BIG5", "BIG-5 BIG-FIVE BIGFIVE CN-BIG5 CSBIG5 CP950", lazy<ef_big5_parser_new>,
     lazy<ef_big5_conv_new>,
     "reads Big5; writes with the Big5-HKSCS converter, so Hong Kong characters are written too "
     "(elsewhere BIG5 writes "
     "none)"},
    {"BIG5-HKSCS", "BIG5HKSCS", lazy<ef_big5hkscs_parser_new>, lazy<ef_big5hkscs_conv_new>,
     "Big5 with the HKSCS areas; Unicode prefers HKSCS in a zh_HK locale"},
    {"GBK", "CP936 MS936 WINDOWS-936 GB13000", lazy<ef_gbk_parser_new>, lazy<ef_gbk_conv_new>,
     "GB 2312 extended; the byte 0x80 reads as itself"},
    {"GB18030", "GB18030-2000", lazy<ef_gb18030_2000_parser_new>, lazy<ef_gb18030_2000_conv_new>,
     "the 2000 edition: GBK plus four-byte forms for the rest of Unicode (A8 BC is U+E7C7, unlike "
     "the 2005 edition)"},
    {"UHC", "CP949 MSCP949 WINDOWS-949 OSF100203B5", lazy<ef_uhc_parser_new>, lazy<ef_uhc_conv_new>,
     "Unified Hangul Code: KS C 5601 plus every Hangul syllable"},
    {"JOHAB", "CP1361 MSCP1361", lazy<ef_johab_parser_new>, lazy<ef_johab_conv_new>,
     "Hangul by combination, symbols and hanja by the KS C 5601-1992 annex 3 rule"},
    {"HZ", "HZ-GB-2312", lazy<ef_hz_parser_new>, lazy<ef_hz_conv_new>,
     "GB 2312 between ~{ and ~}, ~~ for a tilde"},
    // 8-bit code pages and ISCII.
    {"KOI8-R", "KOI8R CSKOI8R", lazy<ef_koi8_r_parser_new>, lazy<ef_koi8_r_conv_new>, "Russian"},
    {"KOI8-U", "KOI8U", lazy<ef_koi8_u_parser_new>, lazy<ef_koi8_u_conv_new>, "Ukrainian"},
    {"KOI8-T", "KOI8T", lazy<ef_koi8_t_parser_new>, lazy<ef_koi8_t_conv_new>, "Tajik"},
    {"GEORGIAN-PS", "GEORGIANPS", lazy<ef_georgian_ps_parser_new>, lazy<ef_georgian_ps_conv_new>,
     "Georgian"},
    {"CP1250", "WINDOWS-1250 MS-EE", lazy<ef_cp1250_parser_new>, lazy<ef_cp1250_conv_new>,
     "Windows code page, Central European"},
    {"CP1251", "WINDOWS-1251 MS-CYRL", lazy<ef_cp1251_parser_new>, lazy<ef_cp1251_conv_new>,
     "Windows code page, Cyrillic"},
    {"CP1252", "WINDOWS-1252 MS-ANSI", lazy<ef_cp1252_parser_new>, lazy<ef_cp1252_conv_new>,
     "Windows code page, Western European"},
    {"CP1253", "WINDOWS-1253 MS-GREEK", lazy<ef_cp1253_parser_new>, lazy<ef_cp1253_conv_new>,
     "Windows code page, Greek"},
    {"CP1254", "WINDOWS-1254 MS-TURK", lazy<ef_cp1254_parser_new>, lazy<ef_cp1254_conv_new>,
     "Windows code page, Turkish"},
    {"CP1255", "WINDOWS-1255 MS-HEBR", lazy<ef_cp1255_parser_new>, lazy<ef_cp1255_conv_new>,
     "Windows code page, Hebrew"},
    {"CP1256", "WINDOWS-1256 MS-ARAB", lazy<ef_cp1256_parser_new>, lazy<ef_cp1256_conv_new>,
     "Windows code page, Arabic"},
    {"CP1257", "WINDOWS-1257 WINBALTRIM", lazy<ef_cp1257_parser_new>, lazy<ef_cp1257_conv_new>,
     "Windows code page, Baltic"},
    {"CP1258", "WINDOWS-1258", lazy<ef_cp1258_parser_new>, lazy<ef_cp1258_conv_new>,
     "Windows code page, Vietnamese (combining accents as separate bytes)"},
    {"CP874", "WINDOWS-874 IBM874 874", lazy<ef_cp874_parser_new>, lazy<ef_cp874_conv_new>,
     "Windows Thai; the Thai marks read as combining"},
    {"VISCII", "CSVISCII", lazy<ef_viscii_parser_new>, lazy<ef_viscii_conv_new>,
     "Vietnamese; six capitals on the bytes 02 05 06 14 19 1E"},
    {"ISCII-ASM", "ISCII-ASSAMESE", lazy<ef_iscii_assamese_parser_new>,
     lazy<ef_iscii_assamese_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-BNG", "ISCII-BENGALI", lazy<ef_iscii_bengali_parser_new>,
     lazy<ef_iscii_bengali_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-GJR", "ISCII-GUJARATI", lazy<ef_iscii_gujarati_parser_new>,
     lazy<ef_iscii_gujarati_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-DEV", "ISCII-HINDI ISCII-DEVANAGARI ISCII", lazy<ef_iscii_hindi_parser_new>,
     lazy<ef_iscii_hindi_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-KND", "ISCII-KANNADA", lazy<ef_iscii_kannada_parser_new>,
     lazy<ef_iscii_kannada_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-MLM", "ISCII-MALAYALAM", lazy<ef_iscii_malayalam_parser_new>,
     lazy<ef_iscii_malayalam_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-ORI", "ISCII-ORIYA", lazy<ef_iscii_oriya_parser_new>, lazy<ef_iscii_oriya_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-PNJ", "ISCII-PUNJABI ISCII-GURMUKHI", lazy<ef_iscii_punjabi_parser_new>,
     lazy<ef_iscii_punjabi_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-TML", "ISCII-TAMIL", lazy<ef_iscii_tamil_parser_new>, lazy<ef_iscii_tamil_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-TLG", "ISCII-TELUGU", lazy<ef_iscii_telugu_parser_new>, lazy<ef_iscii_telugu_conv_new>,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    // ISO 8859: ASCII and a 96-set in GR.
    {"ISO-8859-1",
     "LATIN1 L1 ISO8859-1 ISO_8859-1 ISO_8859-1:1987 ISO-IR-100 CP819 IBM819 CSISOLATIN1 8859_1 "
     "OSF00010001",
     lazy<ef_iso8859_1_plain_parser_new>, lazy<ef_iso8859_1_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-2",
     "LATIN2 L2 ISO8859-2 ISO_8859-2 ISO_8859-2:1987 ISO-IR-101 CP912 IBM912 CSISOLATIN2 8859_2 "
     "OSF00010002",
     lazy<ef_iso8859_2_plain_parser_new>, lazy<ef_iso8859_2_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-3",
     "LATIN3 L3 ISO8859-3 ISO_8859-3 ISO_8859-3:1988 ISO-IR-109 CSISOLATIN3 8859_3 OSF00010003",
     lazy<ef_iso8859_3_plain_parser_new>, lazy<ef_iso8859_3_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-4",
     "LATIN4 L4 ISO8859-4 ISO_8859-4 ISO_8859-4:1988 ISO-IR-110 CSISOLATIN4 8859_4 OSF00010004",
     lazy<ef_iso8859_4_plain_parser_new>, lazy<ef_iso8859_4_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-5",
     "CYRILLIC ISO8859-5 ISO_8859-5 ISO_8859-5:1988 ISO-IR-144 CP915 IBM915 CSISOLATINCYRILLIC "
     "8859_5 OSF00010005",
     lazy<ef_iso8859_5_plain_parser_new>, lazy<ef_iso8859_5_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-6",
     "ARABIC ISO8859-6 ISO_8859-6 ISO_8859-6:1987 ISO-IR-127 ASMO-708 ECMA-114 CP1089 IBM1089 "
     "CSISOLATINARABIC 8859_6 "
     "OSF00010006",
     lazy<ef_iso8859_6_plain_parser_new>, lazy<ef_iso8859_6_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-7",
     "GREEK GREEK8 ISO8859-7 ISO_8859-7 ISO_8859-7:1987 ISO_8859-7:2003 ISO-IR-126 ECMA-118 "
     "ELOT_928 CP813 IBM813 "
     "CSISOLATINGREEK 8859_7 OSF00010007",
     lazy<ef_iso8859_7_plain_parser_new>, lazy<ef_iso8859_7_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-8",
     "HEBREW ISO8859-8 ISO_8859-8 ISO_8859-8:1988 ISO-IR-138 CP916 IBM916 CSISOLATINHEBREW 8859_8 "
     "OSF00010008",
     lazy<ef_iso8859_8_plain_parser_new>, lazy<ef_iso8859_8_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-9",
     "LATIN5 L5 ISO8859-9 ISO_8859-9 ISO_8859-9:1989 ISO-IR-148 ECMA-128 CP920 IBM920 TS-5881 "
     "CSISOLATIN5 8859_9 "
     "OSF00010009",
     lazy<ef_iso8859_9_plain_parser_new>, lazy<ef_iso8859_9_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-10",
     "LATIN6 L6 ISO8859-10 ISO_8859-10 ISO_8859-10:1992 ISO-IR-157 CSISOLATIN6 OSF0001000A",
     lazy<ef_iso8859_10_plain_parser_new>, lazy<ef_iso8859_10_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-13", "LATIN7 L7 ISO8859-13 ISO-IR-179 BALTIC", lazy<ef_iso8859_13_plain_parser_new>,
     lazy<ef_iso8859_13_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-14", "LATIN8 L8 ISO8859-14 ISO_8859-14 ISO_8859-14:1998 ISO-IR-199 ISO-CELTIC",
     lazy<ef_iso8859_14_plain_parser_new>, lazy<ef_iso8859_14_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-15", "LATIN-9 LATIN9 ISO8859-15 ISO_8859-15 ISO_8859-15:1998 ISO-IR-203",
     lazy<ef_iso8859_15_plain_parser_new>, lazy<ef_iso8859_15_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    {"ISO-8859-16", "LATIN10 L10 ISO8859-16 ISO_8859-16 ISO_8859-16:2001 ISO-IR-226",
     lazy<ef_iso8859_16_plain_parser_new>, lazy<ef_iso8859_16_conv_new>,
     "byte for byte: ESC, SS2, SS3 and 80..9F are control characters"},
    // ISO 8859 read as ISO 2022, as a terminal does.
    {"ISO-2022-8859-1", "", lazy<ef_iso8859_1_parser_new>, lazy<ef_iso8859_1_conv_new>,
     "ISO 8859-1 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-2", "", lazy<ef_iso8859_2_parser_new>, lazy<ef_iso8859_2_conv_new>,
     "ISO 8859-2 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-3", "", lazy<ef_iso8859_3_parser_new>, lazy<ef_iso8859_3_conv_new>,
     "ISO 8859-3 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-4", "", lazy<ef_iso8859_4_parser_new>, lazy<ef_iso8859_4_conv_new>,
     "ISO 8859-4 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-5", "", lazy<ef_iso8859_5_parser_new>, lazy<ef_iso8859_5_conv_new>,
     "ISO 8859-5 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-6", "", lazy<ef_iso8859_6_parser_new>, lazy<ef_iso8859_6_conv_new>,
     "ISO 8859-6 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-7", "", lazy<ef_iso8859_7_parser_new>, lazy<ef_iso8859_7_conv_new>,
     "ISO 8859-7 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-8", "", lazy<ef_iso8859_8_parser_new>, lazy<ef_iso8859_8_conv_new>,
     "ISO 8859-8 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-9", "", lazy<ef_iso8859_9_parser_new>, lazy<ef_iso8859_9_conv_new>,
     "ISO 8859-9 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-10", "", lazy<ef_iso8859_10_parser_new>, lazy<ef_iso8859_10_conv_new>,
     "ISO 8859-10 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-13", "", lazy<ef_iso8859_13_parser_new>, lazy<ef_iso8859_13_conv_new>,
     "ISO 8859-13 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-14", "", lazy<ef_iso8859_14_parser_new>, lazy<ef_iso8859_14_conv_new>,
     "ISO 8859-14 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-15", "", lazy<ef_iso8859_15_parser_new>, lazy<ef_iso8859_15_conv_new>,
     "ISO 8859-15 read as ISO 2022: escape sequences and shifts switch sets"},
    {"ISO-2022-8859-16", "", lazy<ef_iso8859_16_parser_new>, lazy<ef_iso8859_16_conv_new>,
     "ISO 8859-16 read as ISO 2022: escape sequences and shifts switch sets"},
    {"TIS-620", "TIS620 TIS620-0 TIS620.2529-1 TIS620.2533-0 TIS620.2533-1 ISO-IR-166",
     lazy<ef_tis620_2533_parser_new>, lazy<ef_tis620_2533_conv_new>,
     "Thai as ISO 2022: escape sequences switch sets"},
    {"TCVN5712-1", "TCVN TCVN-5712 TCVN5712-1:1993", lazy<ef_tcvn5712_3_1993_parser_new>,
     lazy<ef_tcvn5712_3_1993_conv_new>,
     "ASCII and the TCVN 5712 96-set in GR as ISO 2022 (elsewhere TCVN5712-1 also puts capitals "
     "and accents on control "
     "bytes)"},
};

// Only tesselconv itself offers ASCII: the programs that pick their
// encoding from the locale read the C locale's ASCII as UTF-8.
const encoding program_table[] = {
    {"ASCII",
     "US-ASCII ANSI_X3.4-1968 ANSI_X3.4-1986 ISO-IR-6 ISO_646.IRV:1991 ISO646-US US IBM367 CP367 "
     "CSASCII OSF00010020",
     ascii_parser_new, ascii_conv_new, "7-bit; bytes 80..FF are malformed"},
};

}  // namespace

// The count comes from the array's size, so a new row needs no other change. The rows are static
// and must not be freed.
const encoding *program_encodings(size_t *count) {
  *count = sizeof(program_table) / sizeof(program_table[0]);
  return program_table;
}

// Row order matters beyond the listing: find_in returns the first match and nearest_encoding keeps
// the first of equal candidates.
const encoding *encodings(size_t *count) {
  *count = sizeof(table) / sizeof(table[0]);
  return table;
}

// Turns "ISO_8859-1:1987" into "iso885911987". `out_size` must be at least 1, since the terminator
// is written in every case.
void normalize_name(const char *name, char *out, size_t out_size) {
  size_t n = 0;
  // Keeps one byte back for the terminator; a longer name is cut without any sign to the caller,
  // so find_in checks the length beforehand.
  for (; *name && n + 1 < out_size; name++) {
    // isalnum and tolower are undefined for negative values, which a plain char above 0x7F can
    // have.
    unsigned char c = static_cast<unsigned char>(*name);
    if (isalnum(c)) out[n++] = static_cast<char>(tolower(c));
  }
  out[n] = '\0';
}

namespace {

// True when spelling[0, len) normalises to `want` (already normalised),
// compared as it is read: most spellings differ at their first letter, and
// a run looks up two names among some 360 spellings.
bool same_normalized(const char *want, const char *spelling, size_t len) {
  // Bounded by `len`, not by a terminator, because an alias is a slice of a longer list. For
  // "utf8" against "UTF-8" the hyphen is skipped, the four other characters match, and `want` ends
  // on its terminator.
  for (size_t i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(spelling[i]);
    if (!isalnum(c)) continue;
    // If `want` runs out first, its terminator differs from any letter or digit, so the function
    // returns before reading past it: "utf1" against "UTF-16" stops at the 6.
    if (*want++ != static_cast<char>(tolower(c))) return false;
  }
  // Refuses a `want` with characters left over, such as "utf8x" against "UTF-8".
  return *want == '\0';
}

// Tries the canonical name, then each alias in turn, without copying any of them. `want` must not
// be empty, or a spelling without letters and digits would match it; find_in sees to that.
bool matches(const encoding &e, const char *want) {
  if (same_normalized(want, e.name, strlen(e.name))) return true;
  const char *a = e.aliases;
  // Covers both a null list and an empty one, as the ISO-2022-8859 rows have.
  while (a && *a) {
    const char *end = strchr(a, ' ');
    // The last alias has no space after it, so it runs to the end of the string.
    size_t len = end ? static_cast<size_t>(end - a) : strlen(a);
    if (same_normalized(want, a, len)) return true;
    a = end ? end + 1 : nullptr;
  }
  return false;
}

const encoding *find_in(const encoding *all, size_t count, const char *name) {
  char want[64];
  // Measured on the raw name, punctuation included: 63 characters pass and 64 do not. Without this
  // test normalize_name would cut the name and the search would compare only its beginning.
  if (strlen(name) >= sizeof(want)) return nullptr;
  normalize_name(name, want, sizeof(want));
  // A name made of punctuation alone, such as "--", normalises to nothing and names no encoding.
  if (!want[0]) return nullptr;
  for (size_t i = 0; i < count; i++) {
    if (matches(all[i], want)) return &all[i];
  }
  return nullptr;
}

}  // namespace

// Looks only in the shared table, so "ASCII" gives null here. `name` must not be null; the result
// points into the static table and stays valid for the whole run.
const encoding *find_encoding(const char *name) {
  size_t count;
  const encoding *all = encodings(&count);
  return find_in(all, count, name);
}

// The shared table is searched first, so a spelling present in both would resolve to the shared
// row.
const encoding *find_program_encoding(const char *name) {
  if (const encoding *e = find_encoding(name)) return e;
  size_t count;
  const encoding *all = program_encodings(&count);
  return find_in(all, count, name);
}

namespace {

// Edit distance between two short strings (insertions, deletions and
// substitutions each cost 1).
size_t distance(const char *a, const char *b) {
  // Works row by row through the usual edit-distance table while keeping just one row: after step
  // i, row[j] is the cost of turning the first i characters of `a` into the first j of `b`. For
  // "utf" and "uf" the row goes from 0 1 2 through 1 0 1 and 2 1 1 to 3 2 1, and the answer is 1.
  size_t la = strlen(a), lb = strlen(b);
  size_t row[64];
  // Strings too long for the row get the larger length, which the true distance cannot exceed.
  // nearest_encoding does not get here, as its buffers hold at most 63 characters.
  if (la >= 64 || lb >= 64) return la > lb ? la : lb;
  // From an empty string, j characters take j insertions.
  for (size_t j = 0; j <= lb; j++) row[j] = j;
  for (size_t i = 1; i <= la; i++) {
    // `diag` is the previous row's value one column to the left; it has to be saved before row[0]
    // is overwritten.
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= lb; j++) {
      // Still the previous row's value for this column. It is kept because row[j] is about to
      // change and the next column needs it as `diag`.
      size_t up = row[j];
      size_t best = diag + (a[i - 1] == b[j - 1] ? 0 : 1);
      // Coming from above deletes a character of `a`; coming from the left, below, inserts one of
      // `b`.
      if (up + 1 < best) best = up + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      row[j] = best;
      diag = up;
    }
  }
  return row[lb];
}

}  // namespace

// Normalises the name and every spelling in both tables, and keeps the row with the smallest edit
// distance. There is no upper limit on that distance, so even a name unlike all others gets a
// suggestion.
const encoding *nearest_encoding(const char *name) {
  char want[64], have[64];
  normalize_name(name, want, sizeof(want));
  const encoding *best = nullptr;
  // The largest size_t, so the first spelling considered is accepted whatever its distance.
  size_t best_d = static_cast<size_t>(-1);
  auto consider = [&](const encoding *e, const char *spelling, size_t len) {
    char copy[64];
    // The copy supplies the terminator that an alias inside a list lacks; a spelling that would
    // not fit is passed over.
    if (len >= sizeof(copy)) return;
    memcpy(copy, spelling, len);
    copy[len] = '\0';
    normalize_name(copy, have, sizeof(have));
    size_t d = distance(want, have);
    // Strictly less, so ties go to the earlier row: "koi8" is one insertion away from both KOI8-R
    // and KOI8-U, and KOI8-R is suggested.
    if (d < best_d) best_d = d, best = e;
  };
  // Inside this loop `table` is the pass number and hides the array of that name, which is why the
  // rows are reached through encodings().
  for (int table = 0; table < 2; table++) {
    size_t count;
    const encoding *all = table == 0 ? encodings(&count) : program_encodings(&count);
    for (size_t i = 0; i < count; i++) {
      consider(&all[i], all[i].name, strlen(all[i].name));
      for (const char *a = all[i].aliases; a && *a;) {
        const char *end = strchr(a, ' ');
        size_t len = end ? static_cast<size_t>(end - a) : strlen(a);
        consider(&all[i], a, len);
        a = end ? end + 1 : nullptr;
      }
    }
  }
  return best;
}

bool split_name(const char *spec, char *name, size_t name_size, unsigned *suffixes,
                const char **bad_suffix) {
  *suffixes = 0;
  *bad_suffix = nullptr;
  // Only a double slash ends the name, so aliases with a single one, such as "ISO-10646/UTF8",
  // stay whole.
  const char *slash = strstr(spec, "//");
  size_t len = slash ? static_cast<size_t>(slash - spec) : strlen(spec);
  // An overlong name is cut to fit, and `name_size` must be at least 1. With the 128 bytes main.cc
  // gives, a cut name still has 127 characters, which find_in refuses.
  if (len >= name_size) len = name_size - 1;
  memcpy(name, spec, len);
  name[len] = '\0';
  if (!slash) return true;
  // After the first "//": suffixes separated by "//" or ",".
  const char *p = slash + 2;
  // For "UTF-8//IGNORE,TRANSLIT" the first round takes 6 characters and sets 2, the second takes 8
  // and sets 1, so the flags end as 3. A bare "UTF-8//" never enters the loop and is accepted with
  // no flags.
  while (*p) {
    size_t n = strcspn(p, "/,");
    // The length is compared as well because strncasecmp looks at the first 8 characters only;
    // "TRANSLITX" has n = 9 and is reported as unknown.
    if (n == 8 && strncasecmp(p, "TRANSLIT", 8) == 0) {
      *suffixes |= suffix_translit;
    } else if (n == 6 && strncasecmp(p, "IGNORE", 6) == 0) {
      *suffixes |= suffix_ignore;
    } else if (n > 0) {
      *bad_suffix = p;
      // By now `name` is filled and flags from earlier suffixes are set. *bad_suffix points into
      // `spec` and runs to its end, so "UTF-8//FOO//IGNORE" reports "FOO//IGNORE".
      return false;
    }
    // An empty suffix has n = 0 and stands on a separator, which the loop below consumes, so each
    // round makes progress: "UTF-8///IGNORE" still finds IGNORE.
    p += n;
    while (*p == '/' || *p == ',') p++;
  }
  return true;
}

}  // namespace tesselconv
