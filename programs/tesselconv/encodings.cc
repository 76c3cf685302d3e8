// The encoding-name table of tesselconv. To add an encoding, include its
// constructors' header and add one line to the table below.
#include "encodings.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_iso2022cn_conv.h>
#include <tessel/ef_iso2022cn_parser.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_xct_conv.h>
#include <tessel/ef_xct_parser.h>

namespace tesselconv {
namespace {

// Little-endian UTF-32 output: libtessel's UTF-32 converter (big-endian,
// with a byte-order mark) with every 32-bit unit swapped.
struct swapped_conv {
  ef_conv base;
  ef_conv *inner;
};

void swapped_init(ef_conv *conv) {
  ef_conv *inner = reinterpret_cast<swapped_conv *>(conv)->inner;
  inner->init(inner);
}
void swapped_destroy(ef_conv *conv) {
  ef_conv *inner = reinterpret_cast<swapped_conv *>(conv)->inner;
  inner->destroy(inner);
  free(conv);
}
size_t swapped_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  ef_conv *inner = reinterpret_cast<swapped_conv *>(conv)->inner;
  inner->illegal_char = conv->illegal_char;
  size_t n = inner->convert(inner, dst, size, parser);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    unsigned char a = dst[i], b = dst[i + 1];
    dst[i] = dst[i + 3], dst[i + 1] = dst[i + 2], dst[i + 2] = b, dst[i + 3] = a;
  }
  return n;
}
ef_conv *utf32le_conv_new(void) {
  swapped_conv *c = static_cast<swapped_conv *>(calloc(1, sizeof(swapped_conv)));
  if (!c) return nullptr;
  if (!(c->inner = ef_utf32_conv_new())) {
    free(c);
    return nullptr;
  }
  c->base.init = swapped_init;
  c->base.destroy = swapped_destroy;
  c->base.convert = swapped_convert;
  c->base.illegal_char = nullptr;
  return &c->base;
}

// name, aliases, parser, converter, note
const encoding table[] = {
    {"UTF-8", "UTF8", ef_utf8_parser_new, ef_utf8_conv_new, "Unicode, forms of up to six bytes"},
    {"UTF-16", "UTF16", ef_utf16_parser_new, ef_utf16_conv_new,
     "reads big-endian unless a byte-order mark says otherwise; writes big-endian, no mark"},
    {"UTF-16BE", "UTF16BE", ef_utf16_parser_new, ef_utf16_conv_new, "big-endian, no mark written"},
    {"UTF-16LE", "UTF16LE", ef_utf16le_parser_new, ef_utf16le_conv_new, "little-endian, no mark written"},
    {"UTF-32", "UTF32 UCS-4", ef_utf32_parser_new, ef_utf32_conv_new,
     "reads big-endian unless a byte-order mark says otherwise; writes big-endian after a mark"},
    {"UTF-32BE", "UTF32BE UCS-4BE", ef_utf32_parser_new, ef_utf32_conv_new, "big-endian, written after a mark"},
    {"UTF-32LE", "UTF32LE UCS-4LE", ef_utf32le_parser_new, utf32le_conv_new, "little-endian, written after a mark"},
    // The ISO 2022 family.
    {"EUC-JP", "EUCJP EUC_JP CSEUCPKDFMTJAPANESE UJIS", ef_eucjp_parser_new, ef_eucjp_conv_new,
     "JIS X 0208 in GR, kana by SS2, JIS X 0212 by SS3"},
    {"EUC-JISX0213", "EUCJISX0213", ef_eucjisx0213_parser_new, ef_eucjisx0213_conv_new,
     "JIS X 0213 plane 1 in GR, kana by SS2, plane 2 by SS3"},
    {"EUC-KR", "EUCKR CSEUCKR", ef_euckr_parser_new, ef_euckr_conv_new, "KS C 5601 in GR"},
    {"EUC-CN", "EUCCN GB2312 CSGB2312", ef_euccn_parser_new, ef_euccn_conv_new, "GB 2312 in GR"},
    {"EUC-TW", "EUCTW CSEUCTW", ef_euctw_parser_new, ef_euctw_conv_new,
     "CNS 11643 plane 1 in GR, planes 2 to 7 by SS2 and a plane byte"},
    {"ISO-2022-JP", "CSISO2022JP ISO2022JP JIS", ef_iso2022jp_7_parser_new, ef_iso2022jp_7_conv_new,
     "7-bit; ASCII, JIS X 0201, JIS C 6226, JIS X 0208, JIS X 0212"},
    {"ISO-2022-JP-8", "ISO2022JP8", ef_iso2022jp_8_parser_new, ef_iso2022jp_8_conv_new,
     "ISO-2022-JP with JIS X 0201 kana in GR"},
    {"ISO-2022-JP-2", "CSISO2022JP2 ISO2022JP2", ef_iso2022jp2_parser_new, ef_iso2022jp2_conv_new,
     "adds GB 2312, KS C 5601 and Latin-1/Greek by G2"},
    {"ISO-2022-JP-3", "ISO2022JP3", ef_iso2022jp3_parser_new, ef_iso2022jp3_conv_new,
     "JIS X 0213 planes 1 and 2"},
    {"ISO-2022-KR", "CSISO2022KR ISO2022KR", ef_iso2022kr_parser_new, ef_iso2022kr_conv_new,
     "KS C 5601 by SO, designated once at the start"},
    {"ISO-2022-CN", "CSISO2022CN ISO2022CN", ef_iso2022cn_parser_new, ef_iso2022cn_conv_new,
     "GB 2312 and CNS 11643 planes 1 and 2; designations repeated after each line"},
    {"COMPOUND_TEXT", "CTEXT X-COMPOUND-TEXT", ef_xct_parser_new, ef_xct_conv_new,
     "X compound text with extended segments; Chinese sets follow the locale"},
    {"COMPOUND_TEXT-BIG5", "CTEXT-BIG5", ef_xct_parser_new, ef_xct_big5_buggy_conv_new,
     "compound text writing Big5 segments with the duplicated header"},
    {"ISO-2022", "ISO2022", ef_iso2022_parser_new, nullptr, "any ISO 2022 stream, nothing designated at the start"},
};

}  // namespace

const encoding *encodings(size_t *count) {
  *count = sizeof(table) / sizeof(table[0]);
  return table;
}

void normalize_name(const char *name, char *out, size_t out_size) {
  size_t n = 0;
  for (; *name && n + 1 < out_size; name++) {
    unsigned char c = static_cast<unsigned char>(*name);
    if (isalnum(c)) out[n++] = static_cast<char>(tolower(c));
  }
  out[n] = '\0';
}

const encoding *find_encoding(const char *name) {
  char want[64], have[64];
  if (strlen(name) >= sizeof(want)) return nullptr;
  normalize_name(name, want, sizeof(want));
  if (!want[0]) return nullptr;
  size_t count;
  const encoding *all = encodings(&count);
  for (size_t i = 0; i < count; i++) {
    normalize_name(all[i].name, have, sizeof(have));
    if (strcmp(want, have) == 0) return &all[i];
    const char *a = all[i].aliases;
    while (a && *a) {
      const char *end = strchr(a, ' ');
      size_t len = end ? static_cast<size_t>(end - a) : strlen(a);
      char alias[64];
      if (len < sizeof(alias)) {
        memcpy(alias, a, len);
        alias[len] = '\0';
        normalize_name(alias, have, sizeof(have));
        if (strcmp(want, have) == 0) return &all[i];
      }
      a = end ? end + 1 : nullptr;
    }
  }
  return nullptr;
}

}  // namespace tesselconv
