// Inline forms of the parser base functions for the codecs inside
// libtessel, so per-character paths avoid calls through the export table.
#ifndef TESSEL_PARSER_BASE_H
#define TESSEL_PARSER_BASE_H

#include <ombu/bl_mem.h>
#include <ombu_internal/mem_site.h>

#include <tessel/ef_parser.h>

#include "core/lazy_pages.h"

namespace tessel {

// The base set_input: new buffer, mark 0, at_end 0; decoder state kept.
void parser_set_input(ef_parser *parser, const unsigned char *bytes, size_t len);

inline __attribute__((always_inline)) size_t parser_increment(ef_parser *p) {
  if (p->remaining > 1) {
    p->cur++;
    return --p->remaining;
  }
  p->cur += p->remaining;
  p->remaining = 0;
  p->at_end = 1;
  return 0;
}

inline __attribute__((always_inline)) size_t parser_n_increment(ef_parser *p, size_t n) {
  if (p->remaining > n) {
    p->cur += n;
    p->remaining -= static_cast<uint32_t>(n);
    return p->remaining;
  }
  p->cur += p->remaining;
  p->remaining = 0;
  p->at_end = 1;
  return 0;
}

inline void parser_mark(ef_parser *p) { p->mark_remaining = p->remaining; }

inline void parser_reset(ef_parser *p) {
  p->cur -= (p->mark_remaining - p->remaining);
  p->remaining = p->mark_remaining;
}

inline void parser_full_reset(ef_parser *p) {
  if (p->at_end && p->mark_remaining > p->remaining) p->at_end = 0;
  parser_reset(p);
}

// After a loop that read characters straight from the buffer up to s
// (rem bytes left): the parser stands where its next_char would have left
// it after the last one, which began with `last` bytes remaining.
inline void parser_after_run(ef_parser *p, const unsigned char *s, uint32_t rem, uint32_t last) {
  p->cur = s;
  p->mark_remaining = last;
  p->remaining = rem;
  if (rem == 0) p->at_end = 1;
}

// Reports bytes a parser discards to the thread's skip listener, if any.
// Out of line and called only where bytes are discarded, so the listener's
// thread-local slot is never touched on the per-character paths.
__attribute__((cold, noinline)) void report_skip(ef_parser *p, const unsigned char *bytes,
                                                 size_t count);

// ef_parser_next_char over a given decoder; with a decoder known at compile
// time the call inlines (the fused paths of the converters use this).
template <typename Next>
inline __attribute__((always_inline)) int parser_next_char_skipping(ef_parser *p, ef_char *ch,
                                                                    Next next) {
  for (;;) {
    if (next(p, ch)) return 1;
    if (p->at_end) return 0;
    if (p->remaining <= 1) {
      report_skip(p, p->cur, p->remaining);
      p->cur += p->remaining;
      p->remaining = 0;
      p->at_end = 1;
      return 0;
    }
    report_skip(p, p->cur, 1);
    p->cur++;
    p->remaining--;
  }
}

// Allocates a zeroed object of a concrete parser or converter type; free it
// with free_object. Both go through the debugging allocator when it is on,
// which records `site`: helpers that build objects for an exported
// constructor take a site too and pass it on, so the record names the
// constructor. Objects a cache makes for itself are left unregistered
// (see unregistered_scope).
template <typename T>
inline T *alloc_object(ombu::mem_site site = ombu::mem_site::here()) {
  if (unregistered_scope::active()) return static_cast<T *>(calloc(1, sizeof(T)));
  return static_cast<T *>(ombu::calloc_at(1, sizeof(T), site));
}
inline void free_object(void *object) { bl_free(object); }

}  // namespace tessel

#endif
