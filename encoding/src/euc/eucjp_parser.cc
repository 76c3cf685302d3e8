// EUC-JP and EUC-JISX0213 parsers: JIS X 0208 (or JIS X 0213 plane 1) in
// GR, kana through SS2, JIS X 0212 (or JIS X 0213 plane 2) through SS3.
#include <tessel/ef_eucjp_parser.h>

#include "iso2022/iso2022_parser_internal.h"

EF_EXPORT ef_parser *ef_eucjp_parser_new(void) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{
      US_ASCII, JISX0208_1983, JISX0201_KATA, JISX0212_1990, 0, 1}>();
}

EF_EXPORT ef_parser *ef_eucjisx0213_parser_new(void) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{
      US_ASCII, JISX0213_2000_1, JISX0201_KATA, JISX0213_2000_2, 0, 1}>();
}
