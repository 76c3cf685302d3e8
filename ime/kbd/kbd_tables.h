// The Arabic and Hebrew key tables: what each key of a US keyboard types,
// as UTF-16 code units, for key characters 0x27 to 0x7E.
#ifndef QUILLON_KBD_TABLES_H
#define QUILLON_KBD_TABLES_H

#include <stddef.h>

namespace kbd {

// The apostrophe, the lowest key in either table; '~' at 0x7E is the highest. An entry outside
// these bounds would never be found, as key_output rejects such keys before searching.
constexpr unsigned char kFirstKey = 0x27;
constexpr unsigned char kLastKey = 0x7E;
// Sizes key_entry::out and also limits the loop in handle_key that turns an entry into bytes.
constexpr size_t kMaxKeyOutput = 2;  // lam followed by an alef form

struct key_entry {
  char key;
  // Zero-terminated, hence the extra unit. The two-character entry for Arabic 'b' fills all three
  // units, and a longer literal would not compile.
  char16_t out[kMaxKeyOutput + 1];
};

// 32 entries; capitals and digits have none.
constexpr key_entry kHebrew[] = {
    {'\'', u"\u003B"}, {',', u"\u05EA"}, {'.', u"\u05E5"}, {'/', u"\u002E"}, {';', u"\u05E3"},
    {'`', u"\u003B"},  {'a', u"\u05E9"}, {'b', u"\u05E0"}, {'c', u"\u05D1"}, {'d', u"\u05D2"},
    {'e', u"\u05E7"},  {'f', u"\u05DB"}, {'g', u"\u05E2"}, {'h', u"\u05D9"}, {'i', u"\u05DF"},
    {'j', u"\u05D7"},  {'k', u"\u05DC"}, {'l', u"\u05DA"}, {'m', u"\u05E6"}, {'n', u"\u05DE"},
    {'o', u"\u05DD"},  {'p', u"\u05E4"}, {'q', u"\u002F"}, {'r', u"\u05E8"}, {'s', u"\u05D3"},
    {'t', u"\u05D0"},  {'u', u"\u05D5"}, {'v', u"\u05D4"}, {'w', u"\u0027"}, {'x', u"\u05E1"},
    {'y', u"\u05D8"},  {'z', u"\u05D6"},
};

// 76 entries.
constexpr key_entry kArabic[] = {
    {'\'', u"\u0637"},      {',', u"\u0648"},       {'.', u"\u0632"}, {'/', u"\u0638"},
    {'0', u"\u0660"},       {'1', u"\u0661"},       {'2', u"\u0662"}, {'3', u"\u0663"},
    {'4', u"\u0664"},       {'5', u"\u0665"},       {'6', u"\u0666"}, {'7', u"\u0667"},
    {'8', u"\u0668"},       {'9', u"\u0669"},       {';', u"\u0643"}, {'<', u"\u002C"},
    {'>', u"\u002E"},       {'?', u"\u061F"},       {'A', u"\u0650"}, {'B', u"\u0644\u0622"},
    {'C', u"\u007B"},       {'D', u"\u005B"},       {'E', u"\u064F"}, {'F', u"\u005D"},
    {'G', u"\u0644\u0623"}, {'H', u"\u0623"},       {'I', u"\u00F7"}, {'J', u"\u0640"},
    {'K', u"\u060C"},       {'L', u"\u002F"},       {'M', u"\u0027"}, {'N', u"\u0622"},
    {'O', u"\u00D7"},       {'P', u"\u061B"},       {'Q', u"\u064E"}, {'R', u"\u064C"},
    {'S', u"\u064D"},       {'T', u"\u0644\u0625"}, {'U', u"\u0060"}, {'V', u"\u007D"},
    {'W', u"\u064B"},       {'X', u"\u0652"},       {'Y', u"\u0625"}, {'Z', u"\u007E"},
    {'[', u"\u062C"},       {']', u"\u062F"},       {'`', u"\u0630"}, {'a', u"\u0634"},
    {'b', u"\u0644\u0627"}, {'c', u"\u0624"},       {'d', u"\u064A"}, {'e', u"\u062B"},
    {'f', u"\u0628"},       {'g', u"\u0644"},       {'h', u"\u0627"}, {'i', u"\u0647"},
    {'j', u"\u062A"},       {'k', u"\u0646"},       {'l', u"\u0645"}, {'m', u"\u0629"},
    {'n', u"\u0649"},       {'o', u"\u062E"},       {'p', u"\u062D"}, {'q', u"\u0636"},
    {'r', u"\u0642"},       {'s', u"\u0633"},       {'t', u"\u0641"}, {'u', u"\u0639"},
    {'v', u"\u0631"},       {'w', u"\u0635"},       {'x', u"\u0621"}, {'y', u"\u063A"},
    {'z', u"\u0626"},       {'{', u"\u003C"},       {'}', u"\u003E"}, {'~', u"\u0651"},
};

// Catches an entry dropped or added by accident, but not a wrong character or a repeated key.
static_assert(sizeof(kHebrew) / sizeof(kHebrew[0]) == 32, "Hebrew table");
static_assert(sizeof(kArabic) / sizeof(kArabic[0]) == 76, "Arabic table");

// The output of `key` in `table`, or null when the key has no entry or
// lies outside 0x27..0x7E.
template <size_t N>
constexpr const char16_t *key_output(const key_entry (&table)[N], unsigned char key) {
  if (key < kFirstKey || key > kLastKey) return nullptr;
  // Bound by reference because e.out is returned: a copy would leave the caller with a pointer
  // into a dead local, whereas the tables last for the whole program. The search is linear and the
  // first match wins, so the order of entries does not matter while keys are unique.
  for (const key_entry &e : table) {
    // Plain char may be signed, so both sides are compared as unsigned char.
    if (static_cast<unsigned char>(e.key) == key) return e.out;
  }
  // In range but without an entry, such as 'A' in the Hebrew table. handle_key then returns 1 and
  // the terminal receives the key unchanged.
  return nullptr;
}

}  // namespace kbd

#endif
