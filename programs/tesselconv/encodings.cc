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
