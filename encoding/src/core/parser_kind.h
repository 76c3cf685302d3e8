// What kind of libtessel parser a parser record is, recorded when the
// parser is made: the converters pick their fast paths by it.
//
// libtessel's heap parsers carry a private part in front of the public
// record (parser_tag), written by alloc_parser and released by the one
// destroy function they all share (parser_destroy). A parser is taken for
// one of ours only while its destroy is parser_destroy and its next_char
// is still the one it was made with: a program that puts a next_char of
// its own in front (to count or filter what is read) gets the general
// paths.
#ifndef TESSEL_PARSER_KIND_H
#define TESSEL_PARSER_KIND_H

#include <stddef.h>
#include <stdint.h>

#include <new>

#include <ombu_internal/mem_site.h>

#include <tessel/ef_parser.h>

namespace tessel {

enum class parser_kind : uint8_t {
  other = 0,  // not a parser of ours, or its next_char replaced since
  utf8,
  utf16,      // utf_parser: UTF-16 and UTF-16LE
  utf32,      // utf_parser: UTF-32 and UTF-32LE
  codepoint,  // codepoint_parser
  iso2022,    // the ISO 2022 engine's own next_char (EUC-JP/KR/CN, ISO-2022-*, ISO 8859, ...)
  euctw,      // the engine behind the EUC-TW plane selection
  compound_text,
  sjis,
  sjisx0213,
  gbk,  // the engine's record, a next_char of its own
  gb18030,
  uhc,
  big5,
  big5hkscs,
  johab,
  hz,
  codepage,  // sbcs_parser: KOI8, CP125x, CP874, VISCII, Georgian-PS
  iscii,     // sbcs_parser
};

using next_char_fn = int (*)(ef_parser *, ef_char *);

// The private part in front of each of our heap parsers.
struct alignas(alignof(max_align_t)) parser_tag {
  next_char_fn next = nullptr;  // the next_char the parser was made with
  parser_kind kind = parser_kind::other;
};

// The destroy of every parser made by alloc_parser.
void parser_destroy(ef_parser *parser);

inline parser_tag *tag_of(ef_parser *p) {
  return reinterpret_cast<parser_tag *>(reinterpret_cast<char *>(p) - sizeof(parser_tag));
}
inline const parser_tag *tag_of(const ef_parser *p) {
  return reinterpret_cast<const parser_tag *>(reinterpret_cast<const char *>(p) -
                                              sizeof(parser_tag));
}

// The tag of a parser made by alloc_parser, or null.
inline const parser_tag *our_tag(const ef_parser *p) {
  return p->destroy == parser_destroy ? tag_of(p) : nullptr;
}

// The kind, other once the next_char has been replaced.
inline parser_kind parser_kind_of(const ef_parser *p) {
  const parser_tag *t = our_tag(p);
  return t && t->next == p->next_char ? t->kind : parser_kind::other;
}

// A zeroed parser object of type T (starting with ef_parser) behind its
// tag, with destroy and next_char set; null when memory runs out.
// Constructors of exported functions pass their site on (see mem_site.h).
template <typename T>
T *alloc_parser(parser_kind kind, next_char_fn next, ombu::mem_site site = ombu::mem_site::here()) {
  static_assert(sizeof(parser_tag) % alignof(T) == 0, "parser object alignment");
  void *block = ombu::calloc_at(1, sizeof(parser_tag) + sizeof(T), site);
  if (!block) return nullptr;
  parser_tag *tag = new (block) parser_tag;
  tag->next = next;
  tag->kind = kind;
  T *obj = reinterpret_cast<T *>(static_cast<char *>(block) + sizeof(parser_tag));
  ef_parser *p = reinterpret_cast<ef_parser *>(obj);
  p->destroy = parser_destroy;
  p->next_char = next;
  return obj;
}

}  // namespace tessel

#endif
