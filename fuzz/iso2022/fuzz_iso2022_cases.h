// The parsers and converters the ISO 2022 fuzz targets pick from by an
// input byte.
#ifndef FUZZ_ISO2022_CASES_H
#define FUZZ_ISO2022_CASES_H

#include <stddef.h>

#include <array>
#include <iterator>

#include <tessel/ef_iso2022_parser.h>

#include "codec_lists.h"

namespace fuzz_iso2022 {

using parser_new_fn = ef_parser *(*)(void);
using conv_new_fn = ef_conv *(*)(void);

// Every initial configuration of the engine: the bare engine, ISO 8859 and
// the like, then the EUC and ISO-2022-* parsers and compound text.
inline constexpr auto kParsers = [] {
  using tessel_test::iso2022_codecs, tessel_test::iso8859_like_codecs;
  std::array<parser_new_fn, 1 + std::size(iso8859_like_codecs) + std::size(iso2022_codecs)> out{};
  size_t i = 0;
  out[i++] = ef_iso2022_parser_new;
  for (const auto &c : iso8859_like_codecs) out[i++] = c.parser;
  for (const auto &c : iso2022_codecs) out[i++] = c.parser;
  return out;
}();

inline constexpr auto kConvs = [] {
  using tessel_test::iso2022_codecs;
  std::array<conv_new_fn, std::size(iso2022_codecs) + 1> out{};
  size_t i = 0;
  for (const auto &c : iso2022_codecs) out[i++] = c.conv;
  out[i++] = ef_xct_big5_buggy_conv_new;
  return out;
}();

}  // namespace fuzz_iso2022

#endif
