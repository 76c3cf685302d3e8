// Fuzz target: the CJK multi-byte and single-byte converters (chosen by
// the first byte, the second deciding the illegal-character hook) fed
// arbitrary characters and writing into tiny output buffers of 1 to 8
// bytes, each an exact-size heap block so that a write past it is caught.
// The pieces must add up to what one large buffer receives, and no call
// may report more bytes than it was given room for.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <tessel/ef_ucs4_map.h>

#include "fuzz_cjk_codecs.h"
#include "test_parsers.h"

namespace {

constexpr int16_t kSets[] = {
    US_ASCII,
    JISX0201_KATA,
    JISX0201_ROMAN,
    ISO8859_1_R,
    ISO8859_2_R,
    ISO8859_5_R,
    TIS620_2533,
    TCVN5712_3_1993,
    JISC6226_1978,
    GB2312_80,
    JISX0208_1983,
    KSC5601_1987,
    JISX0212_1990,
    CNS11643_1992_1,
    CNS11643_1992_2,
    JISX0213_2000_1,
    JISX0213_2000_2,
    ISO10646_UCS4,
    VISCII,
    KOI8_R,
    KOI8_U,
    KOI8_T,
    GEORGIAN_PS,
    CP1251,
    CP1252,
    CP874,
    ISCII_BENGALI,
    ISCII_HINDI,
    ISCII_TAMIL,
    JISX0208_NEC_EXT,
    JISX0208_NECIBM_EXT,
    SJIS_IBM_EXT,
    UHC,
    BIG5,
    GBK,
    JOHAB,
    HKSCS,
    0,
    0x4F,
    CS_UNKNOWN,
};

// Placeholders of one or two bytes, the same for every character: which
// ISO 2022 set a character is remapped to before it reaches the hook
// depends on the process-wide mapping caches, so the hook must not.
size_t hook_size = 1;

size_t hook(ef_conv *, unsigned char *dst, size_t size, int *is_full, const ef_char *) {
  *is_full = 0;
  if (size < hook_size) {
    *is_full = 1;
    return 0;
  }
  for (size_t i = 0; i < hook_size; i++) dst[i] = '?';
  return hook_size;
}

std::vector<unsigned char> convert(ef_conv *(*make)(void), bool with_hook,
                                   const std::vector<ef_char> &chars, const uint8_t *caps,
                                   size_t ncaps) {
  std::vector<unsigned char> dummy(chars.size() + 1);
  tessel_test::list_parser lp;
  tessel_test::list_parser_start(&lp, &chars);
  lp.base.set_input(&lp.base, dummy.data(), chars.size());
  ef_conv *c = make();
  if (with_hook) c->illegal_char = hook;
  std::vector<unsigned char> out;
  size_t i = 0, stalls = 0;
  for (;;) {
    size_t cap = ncaps ? (caps[i++ % ncaps] % 8) + 1 : 4096;
    unsigned char *buf = static_cast<unsigned char *>(malloc(cap));
    size_t n = c->convert(c, buf, cap, &lp.base);
    if (n > cap) abort();
    out.insert(out.end(), buf, buf + n);
    free(buf);
    if (lp.base.remaining == 0 && n == 0) break;
    if (n == 0 && ++stalls > 2 * ncaps + 16) break;  // a character larger than every cap: stop
    if (n) stalls = 0;
  }
  c->destroy(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  auto make = fuzz_cjk::convs[data[0] % fuzz_cjk::conv_count];
  bool with_hook = data[1] % 3 != 0;
  hook_size = data[1] % 3;
  size_t ncaps = (data[2] % 8) + 1;
  const uint8_t *caps = data + 3;
  if (size < 3 + ncaps) return 0;
  data += 3 + ncaps;
  size -= 3 + ncaps;
  std::vector<ef_char> chars;
  while (size >= 3 && chars.size() < 64) {
    ef_char ch{};
    ch.cs = kSets[data[0] % (sizeof(kSets) / sizeof(kSets[0]))];
    ch.size = ch.cs == ISO10646_UCS4 ? 4 : (data[1] & 1) + 1;
    if (ch.cs == ISO10646_UCS4) {
      uint32_t cp = (static_cast<uint32_t>(data[1] & 0x1F) << 16) | (data[2] << 8) |
                    (data[1] & 0xE0 ? data[2] : 0x41);
      ef_int_to_bytes(ch.ch, 4, cp);
    } else {
      ch.ch[0] = data[2];
      ch.ch[1] = data[1];
    }
    chars.push_back(ch);
    data += 3;
    size -= 3;
  }
  std::vector<unsigned char> whole = convert(make, with_hook, chars, nullptr, 0);
  std::vector<unsigned char> pieces = convert(make, with_hook, chars, caps, ncaps);
  // Pieces stop early only when some character needs more than the caps
  // allow; what they wrote is then a prefix.
  if (pieces.size() > whole.size() || !std::equal(pieces.begin(), pieces.end(), whole.begin()))
    abort();
  bool caps_big = true;
  for (size_t i = 0; i < ncaps; i++)
    if ((caps[i] % 8) + 1 < 4) caps_big = false;
  if (caps_big && pieces != whole) abort();
  return 0;
}
