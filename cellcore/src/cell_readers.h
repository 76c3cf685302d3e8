// Inline readers of cells and rows for libcellcore's own layout plug-ins,
// built on the names of cell_bits.h, so that no plug-in spells out the
// cell's bits, shifts, charsets or the row's state values.
//
// Usage: a plug-in declared in CMake links the interface target
// `cellcore_readers` (it brings libcellcore and this folder's include path)
// and then
//
//   #include "cell_readers.h"
//   using namespace cellcore;
//   int cs; uint32_t code;
//   read_cs_code(cell, &cs, &code);        // any cell, either form
//   if (is_iscii_cs(cs)) ...
//   if (plain_key(cell) == plain_key_of(US_ASCII)) ...   // one compare
//   auto* st = layout_state_as<my_state>(line, VT_LINE_ISCII);
//   if (needs_relayout(line)) ...
//
// Readers whose result depends on the core's process-wide state (widths:
// the multi-column switch; charsets of Unicode-area cells) call the
// exported vt_char_* functions; use those, not cell_bits.h's internals,
// for anything not listed here. Not installed: hosts use the exported
// functions.
#pragma once
#include <cellcore/vt_char.h>
#include <cellcore/vt_line.h>

#include "cell_bits.h"

namespace cellcore {

// Charsets the layouts test: the ISCII range 240..250, which starts with
// ISCII_ASSAMESE and holds the ISCII charsets up to ISCII_TELUGU.
constexpr int kIsciiFirstCs = ISCII_ASSAMESE;
constexpr int kIsciiLastCs = ISCII_ASSAMESE + 10;
constexpr bool is_iscii_cs(int cs) { return cs >= kIsciiFirstCs && cs <= kIsciiLastCs; }

// A plain cell is in the single form and not a Unicode-area character: its
// charset and code are read straight from its two words.
inline bool is_plain(const vt_char* ch) { return (ch->ch.attr & (SINGLE | AREA)) == SINGLE; }
inline bool is_multi(const vt_char* ch) { return !is_single(ch); }
inline int plain_cs(const vt_char* ch) { return static_cast<int>(cs_field(ch)); }
inline uint32_t plain_code(const vt_char* ch) { return ch->ch.attr2 >> CODE_SHIFT; }

// Charset and code of any cell's base character: plain cells from their
// words, the others through the exported readers.
[[gnu::always_inline]] inline void read_cs_code(const vt_char* ch, int* cs, uint32_t* code) {
  if (is_plain(ch)) {
    *cs = plain_cs(ch);
    *code = plain_code(ch);
  } else {
    *cs = vt_char_cs(ch);
    *code = vt_char_code(ch);
  }
}

// The bits of the first word that tell a plain cell of one charset: for any
// cell, plain_key(ch) == plain_key_of(cs) exactly when ch is plain and its
// charset is cs. Lets a scan over a row test a cell with one compare.
constexpr uint32_t kPlainKeyMask = CS_MASK | SINGLE | AREA;
inline uint32_t plain_key(const vt_char* ch) { return ch->ch.attr & kPlainKeyMask; }
constexpr uint32_t plain_key_of(int cs) { return (static_cast<uint32_t>(cs) << CS_SHIFT) | SINGLE; }

// A row's layout state when the row is in the given layout
// (VT_LINE_BIDI, VT_LINE_ISCII, ...), else null.
template <typename State>
inline State* layout_state_as(vt_line* line, int layout_type) {
  return line && line->layout_type == layout_type ? static_cast<State*>(line->layout_state)
                                                  : nullptr;
}

// The row's cells changed since its layout was computed.
inline bool needs_relayout(const vt_line* line) {
  return line->is_modified == VT_LINE_MODIFIED_RELAYOUT;
}

}  // namespace cellcore
