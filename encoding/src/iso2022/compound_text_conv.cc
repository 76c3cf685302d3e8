// Compound text converters: 94-type sets designated into G0 (GL), 96-sets
// into G1 (GR), and extended segments for Big5, GBK, KOI8, VISCII and
// ISCII. The Chinese sets chosen follow the locale's codeset. The Big5
// variant writes the duplicated segment header some clients expect.
#include <ctype.h>

#include <ombu/bl_locale.h>
#include <tessel/ef_xct_conv.h>

#include "core/conv_finish_internal.h"
#include "core/stateful_conv.h"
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

constexpr iso2022_conv_initial kInitial{US_ASCII, ISO8859_1_R, CS_UNKNOWN, CS_UNKNOWN, 0, 1};

// The extended segment header of a set written in one, or none.
segment_header segment_of(int cs, bool big5_duplicated, unsigned *n) {
  *n = 1;
  switch (cs) {
    case BIG5:
    case HKSCS:
      *n = 2;
      return big5_duplicated ? kBig5Duplicated : kBig5;
    case GBK:
      *n = 2;
      return kGbk;
    case KOI8_R:
      return kKoi8r;
    case KOI8_U:
      return kKoi8u;
    case VISCII:
      return kViscii;
    default:
      return EF_CS_IS_ISCII(cs) ? kIscii : segment_header{nullptr, 0};
  }
}

template <bool Big5Duplicated>
struct xct_codec : stateful_codec<ef_iso2022_conv, false> {
  chinese_codeset codeset;

  explicit xct_codec(ef_conv *conv) : stateful_codec(conv), codeset(locale_chinese_codeset()) {}

  bool map(ef_char &ch) {
    ascii_from_ucs4(&ch);
    single_shifts_as_ucs4(&ch);
    choose_set(&ch, codeset);
    return true;
  }

  // 94-type sets go to G0, 96-sets to G1; the escape (esc_len bytes) when
  // the slot holds another set.
  static bool is96(int cs) { return (cs & 0xFF) >= 0x50 && (cs & 0xFF) <= 0x7F; }
  size_t escape(int cs, unsigned char *esc) const {
    return (is96(cs) ? c->g1 : c->g0) == cs ? 0 : designation_escape(cs, is96(cs) ? 1 : 0, esc);
  }
  void designate(out_buffer &out, int cs, const unsigned char *esc, size_t esc_len) {
    out.put(esc, esc_len);
    (is96(cs) ? c->g1 : c->g0) = cs;
  }

  template <typename Next>
  encoded put(ef_char &ch, out_buffer &out, ef_parser *, Next) {
    int cs = ch.cs;
    unsigned n;
    if (is_iso2022_cs(cs) && (cs & 0xFF) != 0x4F) {
      n = (cs & 0xFF) >= 0x80 ? 2 : 1;
      unsigned char esc[4];
      size_t esc_len = escape(cs, esc);
      if (!out.fits(esc_len + n)) return encoded::no_room;
      designate(out, cs, esc, esc_len);
      if (is96(cs))
        out.put_gr(ch, n);
      else
        out.put7(ch, n);
      return encoded::done;
    }

    segment_header header = segment_of(cs, Big5Duplicated, &n);
    if (!header.bytes) return encoded::not_held;
    if (!out.fits(header.len + n)) return encoded::no_room;
    out.put(reinterpret_cast<const unsigned char *>(header.bytes), header.len);
    out.put7(ch, n);
    if (Big5Duplicated && n == 2 && cs != GBK) {
      // Readers of the duplicated form keep reading Big5 while lead bytes
      // follow, so the next ASCII or 96-set character is designated anew.
      c->g0 = BIG5;
      c->g1 = BIG5;
    }
    return encoded::done;
  }

  // ASCII in GL and the Latin-1 right half in GR, as a reader starts.
  void close(out_buffer &out) {
    unsigned char esc[4];
    designate(out, US_ASCII, esc, escape(US_ASCII, esc));
    designate(out, ISO8859_1_R, esc, escape(ISO8859_1_R, esc));
  }
};

}  // namespace

bool xct_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  return stateful_closing<xct_codec<false>>(conv, seq, len) ||
         stateful_closing<xct_codec<true>>(conv, seq, len);
}

}  // namespace tessel

EF_EXPORT ef_conv *ef_xct_conv_new(void) {
  return tessel::stateful_conv_new<tessel::xct_codec<false>,
                                   tessel::iso2022_conv_init_as<tessel::kInitial>>();
}

EF_EXPORT ef_conv *ef_xct_big5_buggy_conv_new(void) {
  return tessel::stateful_conv_new<tessel::xct_codec<true>,
                                   tessel::iso2022_conv_init_as<tessel::kInitial>>();
}
