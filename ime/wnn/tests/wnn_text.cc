// Conversions between test texts and Wnn wide characters.
#include "wnn_text.h"

#include <gtest/gtest.h>
#include <ombu_internal/utf.h>

#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_utf8_conv.h>

namespace wnntest {

// Converts in both directions between UTF-8 and 16-bit units holding EUC-JP codes. reading() does
// kana by arithmetic and, after reporting a bad character, returns the units gathered so far;
// utf8() rebuilds the EUC-JP bytes and lets the library decode them.
std::vector<unsigned short> reading(const std::string &s) {
  std::vector<unsigned short> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      i++;
      continue;
    }
    uint32_t cp = 0;
    if (ombu::utf8_decode(reinterpret_cast<const unsigned char *>(s.data()) + i, s.size() - i,
                          &cp) == 3) {
      i += 3;
    } else {
      ADD_FAILURE() << "not a three-byte character in " << s;
      return out;
    }
    if (cp < 0x3041 || cp > 0x3093) {
      ADD_FAILURE() << "not hiragana: U+" << std::hex << cp;
      return out;
    }
    // Both codes list hiragana in the same order, so one offset suffices: U+3042 gives 0xA4A2, and
    // U+3093 gives 0xA4F3.
    out.push_back(static_cast<unsigned short>(0xA4A1 + (cp - 0x3041)));
  }
  return out;
}

std::string utf8(const unsigned short *units, size_t count) {
  std::string euc;
  for (size_t i = 0; i < count; i++) {
    unsigned u = units[i];
    // High byte first: 0xA4A2 becomes A4 A2, while 0x61 stays one byte.
    if (u > 0xFF) euc += static_cast<char>(u >> 8);
    euc += static_cast<char>(u & 0xFF);
  }
  ef_parser *parser = ef_eucjp_parser_new();
  ef_conv *conv = ef_utf8_conv_new();
  parser->init(parser);
  parser->set_input(parser, reinterpret_cast<const unsigned char *>(euc.data()), euc.size());
  std::string out;
  unsigned char buf[256];
  while (size_t n = conv->convert(conv, buf, sizeof buf, parser))
    out.append(reinterpret_cast<char *>(buf), n);
  conv->destroy(conv);
  parser->destroy(parser);
  return out;
}

}  // namespace wnntest
