// Compound text converters: 94-type sets designated into G0 (GL), 96-sets
// into G1 (GR), and extended segments for Big5, GBK, KOI8, VISCII and
// ISCII. The Chinese sets chosen follow the locale's codeset. The Big5
// variant writes the duplicated segment header some clients expect.
#include <ctype.h>

#include <ombu/bl_locale.h>
#include <tessel/ef_xct_conv.h>

#include "core/conv_finish_internal.h"
#include "iso2022/iso2022_conv_internal.h"

namespace tessel {
namespace {

struct segment_header {
  const char *bytes;
  size_t len;
};

#define SEG(s) \
  segment_header { s, sizeof(s) - 1 }

// ESC % / 1 or 2, the length bytes (name, STX and the character bytes, as
// (M - 0x80) * 128 + (L - 0x80)), the name and STX.
constexpr segment_header kBig5 =
    SEG("\x1B%/2\x80\x89"
        "big5-0\x02");
constexpr segment_header kBig5Duplicated =
    SEG("\x1B%/2\x80\x89"
        "BIG5-0\x02\x80\x89"
        "BIG5-0\x02");
constexpr segment_header kGbk =
    SEG("\x1B%/2\x80\x88"
        "gbk-0\x02");
constexpr segment_header kKoi8r =
    SEG("\x1B%/1\x80\x88"
        "koi8-r\x02");
constexpr segment_header kKoi8u =
    SEG("\x1B%/1\x80\x88"
        "koi8-u\x02");
constexpr segment_header kViscii =
    SEG("\x1B%/1\x80\x8D"
        "viscii1.1-1\x02");
constexpr segment_header kIscii =
    SEG("\x1B%/1\x80\x8B"
        "iscii-dev\x02");

#undef SEG

enum class chinese_codeset { other, gbk, big5 };

// Codeset names compared without regard to case and to the punctuation
// the C libraries spell them with ("BIG5-HKSCS", "Big5HKSCS", "big5hkscs").
bool same_codeset(const char *a, const char *b) {
  auto skip = [](const char *&s) {
    while (*s == '-' || *s == '_' || *s == '.') s++;
  };
  for (;;) {
    skip(a);
    skip(b);
    if (!*a || !*b) return !*a && !*b;
    if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
      return false;
    a++;
    b++;
  }
}

chinese_codeset locale_chinese_codeset() {
  const char *codeset = bl_get_codeset();
  if (same_codeset(codeset, "GBK")) return chinese_codeset::gbk;
  if (same_codeset(codeset, "BIG5") || same_codeset(codeset, "BIG5HKSCS"))
    return chinese_codeset::big5;
  return chinese_codeset::other;
}

// Brings ch into the set compound text writes it in.
void choose_set(ef_char *ch, chinese_codeset codeset) {
  if (ch->cs == ISO10646_UCS4) {
    ef_char mapped;
    if (ef_map_locale_ucs4_to(&mapped, ucs4_of(*ch))) *ch = mapped;
  }

  ef_char relabelled;
  if (codeset == chinese_codeset::gbk) {
    if (ch->cs == GB2312_80 && map_gb2312_80_to_gbk(&relabelled, ch)) *ch = relabelled;
  } else if (ch->cs == GBK && map_gbk_to_gb2312_80(&relabelled, ch)) {
    *ch = relabelled;
  }

  if (codeset == chinese_codeset::big5) {
    if (ch->cs == CNS11643_1992_1 || ch->cs == CNS11643_1992_2) {
      map_via(ch, BIG5);
    } else if (ch->cs != BIG5 && !is_iso2022_cs(ch->cs)) {
      map_to_iso2022(ch);
    }
  } else if (ch->cs == BIG5) {
    if (!map_via(ch, CNS11643_1992_1)) map_via(ch, CNS11643_1992_2);
  } else if (!is_iso2022_cs(ch->cs) && !(codeset == chinese_codeset::gbk && ch->cs == GBK)) {
    // In a GBK locale GBK characters stay GBK: the remapping would turn
    // the GB 2312 part of them back into GB 2312.
    map_to_iso2022(ch);
  }
}

template <bool Big5Duplicated, typename Next>
size_t xct_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                        Next next) {
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  out_buffer out{dst, dst_size};
  chinese_codeset codeset = locale_chinese_codeset();
  ef_char ch;
  while (next(parser, &ch)) {
    ascii_from_ucs4(&ch);
    single_shifts_as_ucs4(&ch);
    choose_set(&ch, codeset);
    int cs = ch.cs;
    int low = cs & 0xFF;

    if (is_iso2022_cs(cs) && low != 0x4F) {
      bool is96 = low >= 0x50 && low <= 0x7F;
      unsigned n = low >= 0x80 ? 2 : 1;
      int32_t *slot = is96 ? &c->g1 : &c->g0;
      unsigned char esc[4];
      size_t esc_len = *slot == cs ? 0 : designation_escape(cs, is96 ? 1 : 0, esc);
      if (!out.fits(esc_len + n)) return stop(out, parser);
      out.put(esc, esc_len);
      if (is96)
        out.put_gr(ch, n);
      else
        out.put7(ch, n);
      *slot = cs;
      continue;
    }

    segment_header header{nullptr, 0};
    unsigned n = 1;
    switch (cs) {
      case BIG5:
      case HKSCS:
        header = Big5Duplicated ? kBig5Duplicated : kBig5;
        n = 2;
        break;
      case GBK:
        header = kGbk;
        n = 2;
        break;
      case KOI8_R:
        header = kKoi8r;
        break;
      case KOI8_U:
        header = kKoi8u;
        break;
      case VISCII:
        header = kViscii;
        break;
      default:
        if (EF_CS_IS_ISCII(cs)) header = kIscii;
        break;
    }
    if (!header.bytes) {
      if (!pass_illegal(conv, out, ch, parser)) return out.filled;
      continue;
    }
    if (!out.fits(header.len + n)) return stop(out, parser);
    out.put(reinterpret_cast<const unsigned char *>(header.bytes), header.len);
    out.put7(ch, n);
    if (Big5Duplicated && n == 2 && cs != GBK) {
      // Readers of the duplicated form keep reading Big5 while lead bytes
      // follow, so the next ASCII or 96-set character is designated anew.
      c->g0 = BIG5;
      c->g1 = BIG5;
    }
  }
  return out.filled;
}

template <bool Big5Duplicated>
size_t xct_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return with_reader(parser, [&](auto next) {
    return xct_convert_with<Big5Duplicated>(conv, dst, dst_size, parser, next);
  });
}

constexpr iso2022_conv_initial kInitial{US_ASCII, ISO8859_1_R, CS_UNKNOWN, CS_UNKNOWN, 0, 1};

}  // namespace

bool xct_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  if (conv->convert != xct_convert<false> && conv->convert != xct_convert<true>) return false;
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  *len = 0;
  // ASCII in GL and the Latin-1 right half in GR, as a reader starts.
  if (c->g0 != US_ASCII) *len += designation_escape(US_ASCII, 0, seq + *len);
  if (c->g1 != ISO8859_1_R) *len += designation_escape(ISO8859_1_R, 1, seq + *len);
  return true;
}

namespace {}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_xct_conv_new(void) {
  return tessel::iso2022_conv_new_as<tessel::kInitial, tessel::xct_convert<false>>();
}

EF_EXPORT ef_conv *ef_xct_big5_buggy_conv_new(void) {
  return tessel::iso2022_conv_new_as<tessel::kInitial, tessel::xct_convert<true>>();
}
