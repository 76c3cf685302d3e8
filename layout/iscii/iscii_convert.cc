// ISCII to glyph codes: the indtab_* modules, loaded on first use, the
// tokenizer and the greedy longest-prefix conversion over a script's table.
#include "iscii_convert.h"

#include <ombu/bl_debug.h>
#include <ombu/bl_dl.h>
#include <ombu/bl_mem.h>

#include <algorithm>
#include <cstring>

#include "module_dirs.h"

namespace layout_iscii {
namespace {

// --- Table modules ----------------------------------------------------------

struct cached_table {
  const char* module;
  bool loaded;
  table t;
  indtab_entry* sorted;  // a sorted copy when the module's own order is not
};

cached_table script_tables[kIsciiLast - kIsciiFirst] = {
    {"indtab_assamese", false, {}, nullptr}, {"indtab_bengali", false, {}, nullptr},
    {"indtab_gujarati", false, {}, nullptr}, {"indtab_hindi", false, {}, nullptr},
    {"indtab_kannada", false, {}, nullptr},  {"indtab_malayalam", false, {}, nullptr},
    {"indtab_oriya", false, {}, nullptr},    {"indtab_punjabi", false, {}, nullptr},
    {"indtab_tamil", false, {}, nullptr},    {"indtab_telugu", false, {}, nullptr},
};
cached_table keyboard_tables[2] = {{"indtab_iitkeyb", false, {}, nullptr},
                                   {"indtab_inscript", false, {}, nullptr}};

bool key_less(const indtab_entry& a, const indtab_entry& b) {
  return std::strcmp(a.key, b.key) < 0;
}

// Opens the module from the directories the core loads its plug-ins from,
// in the same order, and takes its table. A failure is retried on the next
// request.
const table* load(cached_table& c) {
  if (c.loaded) return &c.t;
  bl_dl_handle_t h = cellcore::open_module(c.module);
  if (!h) {
    bl_msg_printf("Failed to open %s\nThe table module %s could not be loaded (tried %s).\n",
                  c.module, c.module, cellcore::tried_dirs_text().c_str());
    return nullptr;
  }
  auto get = reinterpret_cast<indtab_get_table_func_t>(bl_dl_func_symbol(h, "libind_get_table"));
  if (!get) {
    bl_dl_close(h);
    return nullptr;
  }
  int count = 0;
  const indtab_entry* entries = get(&count);
  if (!prepare_table(entries, count, &c.t, &c.sorted)) {
    bl_dl_close(h);
    return nullptr;
  }
  bl_dl_close_at_exit(h);
  c.loaded = true;
  return &c.t;
}

// Compares the len bytes at p with a NUL-terminated key as strcmp would.
int compare_key(const uint8_t* p, size_t len, const char* key) {
  for (size_t i = 0; i < len; i++) {
    auto k = static_cast<uint8_t>(key[i]);
    if (k == 0) return 1;
    if (p[i] != k) return p[i] < k ? -1 : 1;
  }
  return key[len] == 0 ? 0 : -1;
}

// --- Byte classes and tokens --------------------------------------------------

enum cls : uint8_t { OTHER, MOD, VOWEL, CONS, SIGN, HALANT, NUKTA, DIGIT, BYTE_M };

constexpr cls class_of(uint8_t b) {
  if (b >= 0xA1 && b <= 0xA3) return MOD;
  if (b >= 0xA4 && b <= 0xB2) return VOWEL;
  if (b >= 0xB3 && b <= 0xD8) return CONS;
  if (b >= 0xDA && b <= 0xE7) return SIGN;
  if (b == 0xE8) return HALANT;
  if (b == 0xE9) return NUKTA;
  if (b == 0xEA || (b >= 0xF1 && b <= 0xFA)) return DIGIT;
  if (b == 0x4D) return BYTE_M;
  return OTHER;
}

struct cursor {
  const uint8_t* s;
  size_t len;
  size_t pos;
  bool is(cls c) const { return pos < len && class_of(s[pos]) == c; }
  bool take(cls c) {
    if (!is(c)) return false;
    pos++;
    return true;
  }
};

// Length of the longest token at s[0..len), 0 when no token starts there.
// The shapes, with D modifier, W vowel, C consonant, N nukta, H halant,
// V vowel sign, G digit or full stop, M the byte 4D:
//   D N? | W D? N? | N | C D? H? M | C N? (H C N?)* H? H? V? D? | C H N C?
//   | V | G | H N? C?
size_t token_length(const uint8_t* s, size_t len) {
  switch (class_of(s[0])) {
    case MOD: {
      cursor c{s, len, 1};
      c.take(NUKTA);
      return c.pos;
    }
    case VOWEL: {
      cursor c{s, len, 1};
      c.take(MOD);
      c.take(NUKTA);
      return c.pos;
    }
    case NUKTA:
    case SIGN:
    case DIGIT:
      return 1;
    case HALANT: {
      cursor c{s, len, 1};
      c.take(NUKTA);
      c.take(CONS);
      return c.pos;
    }
    case CONS: {
      size_t best = 1;
      {  // C D? H? M
        cursor c{s, len, 1};
        c.take(MOD);
        c.take(HALANT);
        if (c.take(BYTE_M)) best = std::max(best, c.pos);
      }
      {  // C H N C?
        cursor c{s, len, 1};
        if (c.take(HALANT) && c.take(NUKTA)) {
          c.take(CONS);
          best = std::max(best, c.pos);
        }
      }
      {  // C N? (H C N?)* H? H? V? D?
        cursor c{s, len, 1};
        c.take(NUKTA);
        while (c.is(HALANT) && c.pos + 1 < len && class_of(s[c.pos + 1]) == CONS) {
          c.pos += 2;
          c.take(NUKTA);
        }
        c.take(HALANT);
        c.take(HALANT);
        c.take(SIGN);
        c.take(MOD);
        best = std::max(best, c.pos);
      }
      return best;
    }
    default:
      return 0;  // the other class, and M where it starts a token
  }
}

// Converts one token: the longest prefix the table has, then on after it.
bool convert_token(int cs, const table* t, const uint8_t* s, size_t len, byte_buf& out) {
  size_t i = 0;
  while (i < len) {
    size_t rest = len - i;
    size_t n = std::min(rest, std::max<size_t>(t->max_key, 1));
    bool done = false;
    for (; n >= 1; n--) {
      if (n == 1) {
        uint8_t b = s[i];
        if (b >= 0xF1 && b <= 0xFA) {
          if (!out.push(static_cast<uint8_t>('0' + (b - 0xF1)))) return false;
          done = true;
          break;
        }
        if (b == 0xEA) {
          if (!out.push('*')) return false;
          done = true;
          break;
        }
      }
      if (const char* v = table_find(t, s + i, n)) {
        if (!out.append(reinterpret_cast<const uint8_t*>(v), std::strlen(v))) return false;
        done = true;
        break;
      }
    }
    if (done) {
      i += n;
      continue;
    }
    if (cs == kIsciiTamil) {
      // The Tamil font follows ISCII order: only the halant has an entry,
      // every other byte is its own glyph code.
      if (!out.push(s[i])) return false;
    }
    i++;
  }
  return true;
}

}  // namespace

bool prepare_table(const indtab_entry* entries, int count, table* out, indtab_entry** sorted) {
  *sorted = nullptr;
  if (!entries || count < 0) count = 0;
  size_t max_key = 0;
  bool in_order = true;
  for (int i = 0; i < count; i++) {
    max_key = std::max(max_key, std::strlen(entries[i].key));
    if (i > 0 && std::strcmp(entries[i - 1].key, entries[i].key) > 0) in_order = false;
  }
  if (!in_order) {
    // The lookup is a binary search: a table out of order is searched in a
    // sorted copy (stable, so the first of two equal keys stays first).
    auto* copy = static_cast<indtab_entry*>(bl_malloc(sizeof(indtab_entry) * count));
    if (!copy) return false;
    std::memcpy(copy, entries, sizeof(indtab_entry) * count);
    std::stable_sort(copy, copy + count, key_less);
    *sorted = copy;
    entries = copy;
  }
  *out = {entries, count, max_key};
  return true;
}

byte_buf::~byte_buf() { bl_free(data_); }

bool byte_buf::append(const uint8_t* p, size_t n) {
  if (n == 0) return true;
  if (len_ + n > cap_) {
    size_t cap = std::max<size_t>(64, cap_ * 2);
    while (cap < len_ + n) cap *= 2;
    auto* d = static_cast<uint8_t*>(bl_realloc(data_, cap));
    if (!d) return false;
    data_ = d;
    cap_ = cap;
  }
  std::memcpy(data_ + len_, p, n);
  len_ += n;
  return true;
}

const table* script_table(int cs) {
  if (cs < kIsciiFirst || cs >= kIsciiLast) return nullptr;
  return load(script_tables[cs - kIsciiFirst]);
}

const table* keyboard_table(bool inscript) { return load(keyboard_tables[inscript ? 1 : 0]); }

const char* table_find(const table* t, const uint8_t* key, size_t len) {
  if (!t || len == 0 || len > t->max_key) return nullptr;
  int lo = 0, hi = t->count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int r = compare_key(key, len, t->entries[mid].key);
    if (r == 0) {
      // Of two equal keys, the first one counts.
      while (mid > 0 && compare_key(key, len, t->entries[mid - 1].key) == 0) mid--;
      return t->entries[mid].value;
    }
    if (r < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

size_t piece_start_at(const uint8_t* s, size_t piece_start, size_t i) {
  if (i == 0) return 0;
  if (i - piece_start >= kPieceMax) return i;
  switch (class_of(s[i])) {
    case VOWEL:
    case DIGIT:
      return i;
    case CONS: {
      // A consonant continues a syllable only after a halant, or after a
      // halant and a nukta.
      cls p = class_of(s[i - 1]);
      if (p == HALANT) return piece_start;
      if (p == NUKTA && i >= 2 && class_of(s[i - 2]) == HALANT) return piece_start;
      return i;
    }
    default:
      return piece_start;
  }
}

bool convert_piece(int cs, const table* t, const uint8_t* s, size_t len, byte_buf& out) {
  if (!t) return true;
  size_t i = 0;
  while (i < len) {
    size_t n = token_length(s + i, len - i);
    if (n == 0) {
      // A byte that starts no token is not drawn; the cell keeps it.
      i++;
      continue;
    }
    if (!convert_token(cs, t, s + i, n, out)) return false;
    i += n;
  }
  return true;
}

bool convert(int cs, const uint8_t* s, size_t len, byte_buf& out) {
  if (cs < kIsciiFirst || cs >= kIsciiLast) return true;
  const table* t = script_table(cs);
  if (!t) return true;
  size_t start = 0;
  for (size_t i = 1; i <= len; i++) {
    size_t next = i < len ? piece_start_at(s, start, i) : len;
    if (next == i) {
      if (!convert_piece(cs, t, s + start, i - start, out)) return false;
      start = i;
    }
  }
  return true;
}

}  // namespace layout_iscii
