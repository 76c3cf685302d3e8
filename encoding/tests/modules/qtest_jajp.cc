// Stand-in for tessel_jajp in the loader tests: a handful of JIS X 0208
// characters (hiragana A, I and the ideograph for "day").
#include <tessel/ef_char.h>

#include "test_chars.h"

namespace {
const struct {
  uint16_t jis;
  uint16_t ucs;
} pairs[] = {{0x2422, 0x3042}, {0x2424, 0x3044}, {0x467C, 0x65E5}};

}  // namespace

extern "C" {
EF_EXPORT int ef_map_jisx0208_1983_to_ucs4(ef_char *dst, uint16_t code) {
  for (auto &p : pairs) {
    if (p.jis == code) return tessel_test::set_char(dst, p.ucs, 4, ISO10646_UCS4);
  }
  return 0;
}
EF_EXPORT int ef_map_ucs4_to_jisx0208_1983(ef_char *dst, uint32_t ucs4) {
  for (auto &p : pairs) {
    if (p.ucs == ucs4) return tessel_test::set_char(dst, p.jis, 2, JISX0208_1983);
  }
  return 0;
}
}
