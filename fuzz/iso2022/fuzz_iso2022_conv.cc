// Fuzz target: every converter of the ISO 2022 family (chosen by the first
// byte, with or without the illegal-character hook) fed arbitrary
// characters and writing into tiny output buffers of 1 to 8 bytes, each an
// exact-size heap block so that a write past it is caught by
// AddressSanitizer. The pieces must add up to what one large buffer
// receives, and no call may report more bytes than it was given room for.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <stdio.h>

#include <vector>

#include <tessel/ef_iso2022_conv.h>
#include <tessel/ef_ucs4_map.h>

#include "fuzz_checks.h"
#include "fuzz_iso2022_cases.h"
#include "test_parsers.h"

namespace {

// Charsets worth feeding: every set the converters treat specially and a
// few they do not know.
constexpr int16_t kSets[] = {
    US_ASCII,
    DEC_SPECIAL,
    JISX0201_KATA,
    JISX0201_ROMAN,
    ISO8859_1_R,
    ISO8859_5_R,
    ISO8859_7_R,
    TIS620_2533,
    TCVN5712_3_1993,
    JISC6226_1978,
    GB2312_80,
    JISX0208_1983,
    KSC5601_1987,
    JISX0212_1990,
    CNS11643_1992_1,
    CNS11643_1992_2,
    CNS11643_1992_3,
    CNS11643_1992_7,
    JISX0213_2000_1,
    JISX0213_2000_2,
    ISO10646_UCS4,
    VISCII,
    KOI8_R,
    KOI8_U,
    KOI8_T,
    CP1252,
    ISCII_HINDI,
    JISX0208_NEC_EXT,
    JISX0208_NECIBM_EXT,
    SJIS_IBM_EXT,
    UHC,
    BIG5,
    GBK,
    JOHAB,
    HKSCS,
    0x182,
    0x4F,
    0x1FF,
    CS_UNKNOWN,
};

std::vector<unsigned char> convert(ef_conv *conv, const std::vector<ef_char> &chars,
                                   const uint8_t *caps, size_t ncaps) {
  // The mapping functions try the set they found last before searching,
  // so a code point held by several sets may come out in either; mapping
  // one that only TIS-620 holds puts both runs in the same state.
  ef_char scratch;
  ef_map_ucs4_to_iso2022cs(&scratch, 0x0E01);
  ef_map_ucs4_to(&scratch, 0x0E01);

  std::vector<unsigned char> dummy(chars.size() + 1);
  tessel_test::list_parser lp;
  tessel_test::list_parser_start(&lp, &chars);
  lp.base.set_input(&lp.base, dummy.data(), chars.size());
  conv->init(conv);
  std::vector<unsigned char> out;
  size_t i = 0;
  int stalls = 0;
  do {
    size_t cap = ncaps ? 1 + caps[i % ncaps] % 8 : 4096;
    i++;
    unsigned char *buf = static_cast<unsigned char *>(malloc(cap));
    size_t n = conv->convert(conv, buf, cap, &lp.base);
    if (n > cap) abort();
    out.insert(out.end(), buf, buf + n);
    free(buf);
    if (n == 0 && lp.base.remaining > 0 && ++stalls > 16) {
      // A character needs more room than the tiny buffers give: it must
      // fit into a large one.
      unsigned char big[256];
      n = conv->convert(conv, big, sizeof(big), &lp.base);
      if (n == 0 && lp.base.remaining > 0) abort();
      out.insert(out.end(), big, big + n);
    }
    if (n) stalls = 0;
  } while (lp.base.remaining > 0);
  // What a converter writes with no character left (ISO-2022-KR's
  // designation when every buffer was too small for it).
  unsigned char rest[16];
  size_t n = conv->convert(conv, rest, sizeof(rest), &lp.base);
  out.insert(out.end(), rest, rest + n);
  return out;
}

}  // namespace

using tessel_fuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint8_t *input = data;
  size_t input_size = size;
  if (size < 2) return 0;
  constexpr size_t nconv = fuzz_iso2022::kConvs.size();
  auto make = fuzz_iso2022::kConvs[data[0] % nconv];
  bool hook = data[0] & 0x80;
  size_t ncaps = 1 + data[1] % 8;
  data += 2;
  size -= 2;
  if (size < ncaps) return 0;
  const uint8_t *caps = data;
  data += ncaps;
  size -= ncaps;

  // Four bytes per character: the set, then the code bytes.
  std::vector<ef_char> chars;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    ef_char c{};
    c.cs = kSets[data[i] % (sizeof(kSets) / sizeof(kSets[0]))];
    if (c.cs == ISO10646_UCS4) {
      uint32_t cp =
          (static_cast<uint32_t>(data[i + 1] & 0x1F) << 16) | (data[i + 2] << 8) | data[i + 3];
      ef_int_to_bytes(c.ch, 4, cp);
      c.size = 4;
    } else {
      unsigned len = ef_charset_char_len(c.cs);
      if (len == 0 || len > 3) len = 1 + data[i + 1] % 3;
      for (unsigned k = 0; k < len; k++) c.ch[k] = data[i + 1 + k];
      c.size = static_cast<unsigned char>(len);
    }
    chars.push_back(c);
  }

  ef_conv *conv = make();
  if (!conv) abort();
  if (hook) conv->illegal_char = ef_iso2022_illegal_char;
  std::vector<unsigned char> whole = convert(conv, chars, nullptr, 0);
  std::vector<unsigned char> pieces = convert(conv, chars, caps, ncaps);
  conv->destroy(conv);
  if (whole != pieces) fail("tiny buffers wrote another stream", input, input_size);
  return 0;
}
