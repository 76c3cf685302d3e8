// Wnn wide characters for tests: readings written as UTF-8 hiragana and
// ASCII, results read back as UTF-8 through libtessel's EUC-JP decoder.
#ifndef QUILLON_IME_WNN_TEST_WNN_TEXT_H
#define QUILLON_IME_WNN_TEST_WNN_TEXT_H

#include <string>
#include <vector>

namespace wnntest {

// Hiragana (U+3041..U+3093) and ASCII of a UTF-8 text as Wnn wide
// characters; anything else is a test failure.
std::vector<unsigned short> reading(const std::string &utf8);
// Wnn wide characters (EUC-JP code values and ASCII) as UTF-8.
std::string utf8(const unsigned short *units, size_t count);
inline std::string utf8(const std::vector<unsigned short> &u) { return utf8(u.data(), u.size()); }

}  // namespace wnntest

#endif
