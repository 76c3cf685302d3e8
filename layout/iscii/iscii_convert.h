// ISCII text to glyph codes of a script's legacy font: the table modules, the
// tokenizer over the ISCII byte classes and the greedy longest-prefix
// conversion. Shared by the plug-in's layout, its cell-to-glyph slot, its
// keyboard maps and the fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>

#include <tessel/ef_char.h>

#include "indtab.h"

namespace layout_iscii {

constexpr int kIsciiFirst = ISCII_ASSAMESE;
constexpr int kIsciiLast = ISCII_ASSAMESE + 10;  // the last ISCII charset, which has no table
constexpr int kIsciiTamil = ISCII_TAMIL;

inline bool is_iscii(int cs) { return cs >= kIsciiFirst && cs <= kIsciiLast; }

// A loaded table, sorted by key.
struct table {
  const indtab_entry* entries;
  int count;
  size_t max_key;  // longest key in bytes
};

// Makes out the table of a module's count entries; when they are not in
// order, *sorted receives a sorted copy (to free with bl_free) that out
// refers to. False when that copy cannot be made.
bool prepare_table(const indtab_entry* entries, int count, table* out, indtab_entry** sorted);

// The table of ISCII charset cs (240..249), loading its module on first use;
// null without one.
const table* script_table(int cs);
// The InScript or IIT phonetic keyboard table; null without one.
const table* keyboard_table(bool inscript);
// The value of the key of len bytes, or null.
const char* table_find(const table* t, const uint8_t* key, size_t len);

// A growable byte buffer on the C heap.
class byte_buf {
 public:
  byte_buf() = default;
  ~byte_buf();
  byte_buf(const byte_buf&) = delete;
  byte_buf& operator=(const byte_buf&) = delete;
  bool append(const uint8_t* p, size_t n);
  bool push(uint8_t b) { return append(&b, 1); }
  void clear() { len_ = 0; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return len_; }

 private:
  uint8_t* data_ = nullptr;
  size_t len_ = 0;
  size_t cap_ = 0;
};

// Runs are converted in pieces of at most this many bytes, cut where a
// syllable starts (a chain of one syllable longer than this is cut at the
// limit).
constexpr size_t kPieceMax = 999;

// Where the piece that contains byte i of s starts, given that a piece
// started at piece_start <= i: i itself when a new piece starts there, else
// piece_start.
size_t piece_start_at(const uint8_t* s, size_t piece_start, size_t i);

// Converts len ISCII bytes of charset cs and appends the glyph codes to out.
// Nothing is appended for a charset without a table. False only when out
// cannot grow.
bool convert(int cs, const uint8_t* s, size_t len, byte_buf& out);
// Converts one piece (see piece_start_at) with table t (may be null).
bool convert_piece(int cs, const table* t, const uint8_t* s, size_t len, byte_buf& out);

}  // namespace layout_iscii
