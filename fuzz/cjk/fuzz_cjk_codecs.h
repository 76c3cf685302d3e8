// The parsers and converters the CJK and single-byte fuzz targets choose
// from by an input byte: the CJK multi-byte codecs, then the single-byte
// ones, then (converters only) ISO 8859, TIS-620 and TCVN 5712.
#ifndef FUZZ_CJK_CODECS_H
#define FUZZ_CJK_CODECS_H

#include <stddef.h>

#include <array>
#include <iterator>

#include "codec_lists.h"

namespace fuzz_cjk {

inline constexpr auto parsers = [] {
  using tessel_test::cjk_codecs, tessel_test::single_byte_codecs;
  std::array<ef_parser *(*)(void), std::size(cjk_codecs) + std::size(single_byte_codecs)> out{};
  size_t i = 0;
  for (const auto &c : cjk_codecs) out[i++] = c.parser;
  for (const auto &c : single_byte_codecs) out[i++] = c.parser;
  return out;
}();

inline constexpr auto convs = [] {
  using tessel_test::cjk_codecs, tessel_test::iso8859_like_codecs, tessel_test::single_byte_codecs;
  std::array<ef_conv *(*)(void),
             std::size(cjk_codecs) + std::size(single_byte_codecs) + std::size(iso8859_like_codecs)>
      out{};
  size_t i = 0;
  for (const auto &c : cjk_codecs) out[i++] = c.conv;
  for (const auto &c : single_byte_codecs) out[i++] = c.conv;
  for (const auto &c : iso8859_like_codecs) out[i++] = c.conv;
  return out;
}();

constexpr size_t parser_count = parsers.size();
constexpr size_t conv_count = convs.size();

}  // namespace fuzz_cjk

#endif
