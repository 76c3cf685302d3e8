/* The parser record shared by every decoder, and the base functions that
 * concrete parsers (including those of plug-ins) build on. */
#ifndef TESSEL_EF_PARSER_H
#define TESSEL_EF_PARSER_H

#include <stddef.h>
#include <stdint.h>

#include <tessel/ef_char.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

/* Base part of every parser; concrete parsers append their state after it.
 * The input buffer belongs to the caller and must outlive the reading. */
typedef struct ef_parser {
  const unsigned char *cur; /* next unread byte */
  uint32_t mark_remaining;  /* `remaining` when the current character began */
  uint32_t remaining;       /* unread bytes from cur to the end */
  int at_end;               /* ran into the end of the buffer */

  void (*init)(struct ef_parser *parser);
  void (*set_input)(struct ef_parser *parser, const unsigned char *bytes, size_t len);
  void (*destroy)(struct ef_parser *parser);
  /* 1 with *ch filled, or 0 when no character could be produced. */
  int (*next_char)(struct ef_parser *parser, ef_char *ch);
} ef_parser;

#ifdef __cplusplus
static_assert(offsetof(ef_parser, cur) == 0, "ef_parser layout");
static_assert(offsetof(ef_parser, mark_remaining) == sizeof(void *), "ef_parser layout");
static_assert(offsetof(ef_parser, remaining) == sizeof(void *) + 4, "ef_parser layout");
static_assert(offsetof(ef_parser, at_end) == sizeof(void *) + 8, "ef_parser layout");
static_assert(offsetof(ef_parser, init) == 3 * sizeof(void *), "ef_parser layout");
static_assert(offsetof(ef_parser, set_input) == 4 * sizeof(void *), "ef_parser layout");
static_assert(offsetof(ef_parser, destroy) == 5 * sizeof(void *), "ef_parser layout");
static_assert(offsetof(ef_parser, next_char) == 6 * sizeof(void *), "ef_parser layout");
static_assert(sizeof(ef_parser) == 7 * sizeof(void *), "ef_parser layout");
#endif

/* Clears the position fields: cur null, mark, remaining and at_end 0. */
EF_EXPORT void ef_parser_init(ef_parser *parser);

/* Moves one byte forward; returns the new `remaining`, or 0 (with at_end
 * set) when no byte follows the one consumed. */
EF_EXPORT size_t __ef_parser_increment(ef_parser *parser);

/* Moves n bytes forward; as __ef_parser_increment, 0 once the end is hit. */
EF_EXPORT size_t __ef_parser_n_increment(ef_parser *parser, size_t n);

/* Remembers the current position as the start of a character. */
EF_EXPORT void __ef_parser_mark(ef_parser *parser);

/* Goes back to the mark; at_end is left as it is. */
EF_EXPORT void __ef_parser_reset(ef_parser *parser);

/* Goes back to the mark and clears at_end when the mark lies before the
 * current position: converters give back a character they cannot write. */
EF_EXPORT void __ef_parser_full_reset(ef_parser *parser);

/* Calls next_char, skipping one byte at every position where no character
 * could be decoded; 0 when the buffer is exhausted or ends in an
 * incomplete character (then at_end is set and the tail stays at cur). */
EF_EXPORT int ef_parser_next_char(ef_parser *parser, ef_char *ch);

/* Told about input that becomes no character: `count` bytes starting at
 * `bytes` (inside the parser's current buffer) were discarded by `parser`:
 * bytes ef_parser_next_char skips, bytes a decoder drops inside itself (a
 * character broken by a byte of another set or a control function, bytes
 * of a set nothing is invoked for, a malformed escape sequence), and codes
 * that decode to an empty character. Bytes left unconsumed at the end of a
 * buffer are not reported: they are read again with the next buffer.
 * Every byte is reported once, in input order. */
typedef void (*ef_skip_listener)(void *ctx, ef_parser *parser, const unsigned char *bytes,
                                 size_t count);

/* Sets the listener of the calling thread (null, the default, for none)
 * and its context; it hears the parsers of this library and every parser
 * read through ef_parser_next_char. Converters keep their fast paths with
 * a listener set. */
EF_EXPORT void ef_set_skip_listener(ef_skip_listener listener, void *ctx);

EF_END_DECLS

#endif
