// UTF-8, UTF-16 and UTF-32 parsers and the code-point parser.
#include <stdlib.h>

#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_parser.h>

#include "core/parser_kind.h"
#include "unicode/utf_decode.h"

namespace tessel {

// Builds parsers that hand out one character per call from a caller's buffer. Each constructor
// allocates a parser with its kind and decoder, installs init and set_input, then runs init, so
// the parser starts in a known state. The UTF entry points wrap the inline decoders that the
// converters also use, while the code-point parser copies fixed-width characters whose width
// set_input derives from the charset.
int utf8_next_char(ef_parser *parser, ef_char *ch) { return utf8_decode(parser, ch); }
int utf16_next_char(ef_parser *parser, ef_char *ch) { return utf16_decode(parser, ch); }
int utf32_next_char(ef_parser *parser, ef_char *ch) { return utf32_decode(parser, ch); }

namespace {

void utf16_init(ef_parser *parser) {
  ef_parser_init(parser);
  // Only the starting order: a byte-order mark met while decoding overwrites it, and init restores
  // it.
  reinterpret_cast<utf_parser *>(parser)->big_endian = 1;
}
void utf16le_init(ef_parser *parser) {
  ef_parser_init(parser);
  reinterpret_cast<utf_parser *>(parser)->big_endian = 0;
}

// The converters pick a decoder by kind and cast to utf_parser to read big_endian, so kind and
// layout must agree.
ef_parser *new_utf_parser(void (*init)(ef_parser *), parser_kind kind,
                          int (*next)(ef_parser *, ef_char *),
                          ombu::mem_site site = ombu::mem_site::here()) {
  utf_parser *p = alloc_parser<utf_parser>(kind, next, site);
  if (!p) return nullptr;
  p->base.init = init;
  p->base.set_input = parser_set_input;
  init(&p->base);
  return &p->base;
}

void codepoint_init(ef_parser *parser) {
  ef_parser_init(parser);
  codepoint_parser *p = reinterpret_cast<codepoint_parser *>(parser);
  p->cp_cs = CS_UNKNOWN;
  p->cp_size = 1;
}

// The length argument carries the byte count (low 16 bits) and the
// charset (high 16 bits) of the characters in the buffer.
void codepoint_set_input(ef_parser *parser, const unsigned char *bytes, size_t value) {
  codepoint_parser *p = reinterpret_cast<codepoint_parser *>(parser);
  parser_set_input(parser, bytes, value & 0xFFFF);
  // The cast restores the sign of a negative charset: a value of 0xFFFF0006 gives 6 bytes and
  // charset -1.
  int cs = static_cast<int16_t>((value >> 16) & 0xFFFF);
  p->cp_cs = cs;
  if (cs == ISO10646_UCS4) {
    // The converters read 4-byte units on seeing this charset, without checking cp_size.
    p->cp_size = 4;
  } else if (EF_CS_IS_94MB(cs) || cs == ISO10646_UCS2 || (cs >= 480 && cs <= 511)) {
    p->cp_size = 2;
  } else {
    p->cp_size = 1;
  }
}

}  // namespace

int codepoint_next_char(ef_parser *parser, ef_char *ch) {
  codepoint_parser *p = reinterpret_cast<codepoint_parser *>(parser);
  if (parser->at_end) return 0;
  // Recorded before anything is consumed, so that a converter out of room can give the character
  // back.
  parser->mark_remaining = parser->remaining;
  // A partial character stays unread: with cp_size 4 and 6 bytes, one character is returned and 2
  // bytes remain.
  if (parser->remaining < p->cp_size) {
    parser->at_end = 1;
    return 0;
  }
  for (uint32_t i = 0; i < p->cp_size; i++) ch->ch[i] = parser->cur[i];
  ch->size = static_cast<unsigned char>(p->cp_size);
  ch->cs = static_cast<int16_t>(p->cp_cs);
  ch->property = 0;
  parser_n_increment(parser, p->cp_size);
  return 1;
}

}  // namespace tessel

using namespace tessel;

extern "C" {

EF_EXPORT ef_parser *ef_utf8_parser_new(void) {
  ef_parser *p = alloc_parser<ef_parser>(parser_kind::utf8, utf8_next_char);
  if (!p) return nullptr;
  p->init = ef_parser_init;
  p->set_input = parser_set_input;
  ef_parser_init(p);
  return p;
}

EF_EXPORT ef_parser *ef_utf16_parser_new(void) {
  return new_utf_parser(utf16_init, parser_kind::utf16, utf16_next_char);
}
EF_EXPORT ef_parser *ef_utf16le_parser_new(void) {
  return new_utf_parser(utf16le_init, parser_kind::utf16, utf16_next_char);
}
EF_EXPORT ef_parser *ef_utf32_parser_new(void) {
  // The UTF-16 init serves here too, as it sets only the shared byte-order field.
  return new_utf_parser(utf16_init, parser_kind::utf32, utf32_next_char);
}
EF_EXPORT ef_parser *ef_utf32le_parser_new(void) {
  return new_utf_parser(utf16le_init, parser_kind::utf32, utf32_next_char);
}

EF_EXPORT ef_parser *ef_codepoint_parser_new(void) {
  codepoint_parser *p = alloc_parser<codepoint_parser>(parser_kind::codepoint, codepoint_next_char);
  if (!p) return nullptr;
  p->base.init = codepoint_init;
  p->base.set_input = codepoint_set_input;
  codepoint_init(&p->base);
  return &p->base;
}

}  // extern "C"
