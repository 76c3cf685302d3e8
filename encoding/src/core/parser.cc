// Position bookkeeping shared by every parser, and the skipping reader.
#include <tessel/ef_parser.h>

#include "core/parser_base.h"
#include "core/parser_kind.h"
#include "unicode/utf_decode.h"

namespace tessel {
namespace {
thread_local ef_skip_listener skip_listener = nullptr;
thread_local void *skip_listener_ctx = nullptr;
}  // namespace
}  // namespace tessel

extern "C" {

EF_EXPORT void ef_parser_init(ef_parser *parser) {
  parser->cur = nullptr;
  parser->mark_remaining = 0;
  parser->remaining = 0;
  parser->at_end = 0;
}

EF_EXPORT size_t __ef_parser_increment(ef_parser *parser) {
  return tessel::parser_increment(parser);
}

EF_EXPORT size_t __ef_parser_n_increment(ef_parser *parser, size_t n) {
  return tessel::parser_n_increment(parser, n);
}

EF_EXPORT void __ef_parser_mark(ef_parser *parser) { parser->mark_remaining = parser->remaining; }

EF_EXPORT void __ef_parser_reset(ef_parser *parser) { tessel::parser_reset(parser); }

EF_EXPORT void __ef_parser_full_reset(ef_parser *parser) { tessel::parser_full_reset(parser); }

// The UTF decoders are inlined here, saving the call through the table
// for the commonest parsers. Aligned to a cache line: the same code
// decodes UTF-16 up to a fifth slower when it starts 32 bytes further on,
// which other code growing or shrinking would otherwise decide.
EF_EXPORT __attribute__((aligned(64))) int ef_parser_next_char(ef_parser *parser, ef_char *ch) {
  using namespace tessel;
  // The three function comparisons are cheaper here, per character, than
  // reading the parser's kind: that adds two loads and compares to each
  // character (3-8 % slower decoding), and splitting the loops into one
  // function per kind, reached by a tail call, costs 10-20 % more on
  // UTF-16 and UTF-32.
  auto next = parser->next_char;
  if (next == utf8_next_char) {
    return parser_next_char_skipping(parser, ch,
                                     [](ef_parser *p, ef_char *c) { return utf8_decode(p, c); });
  }
  if (next == utf16_next_char) {
    return parser_next_char_skipping(parser, ch,
                                     [](ef_parser *p, ef_char *c) { return utf16_decode(p, c); });
  }
  if (next == utf32_next_char) {
    return parser_next_char_skipping(parser, ch,
                                     [](ef_parser *p, ef_char *c) { return utf32_decode(p, c); });
  }
  return parser_next_char_skipping(parser, ch, next);
}

EF_EXPORT void ef_set_skip_listener(ef_skip_listener listener, void *ctx) {
  tessel::skip_listener_ctx = ctx;
  tessel::skip_listener = listener;
}

}  // extern "C"

namespace tessel {

void report_skip(ef_parser *p, const unsigned char *bytes, size_t count) {
  if (skip_listener && count) skip_listener(skip_listener_ctx, p, bytes, count);
}

void parser_destroy(ef_parser *parser) { bl_free(tag_of(parser)); }

void parser_set_input(ef_parser *parser, const unsigned char *bytes, size_t len) {
  parser->cur = bytes;
  parser->remaining = static_cast<uint32_t>(len);
  parser->mark_remaining = 0;
  parser->at_end = 0;
}

}  // namespace tessel
