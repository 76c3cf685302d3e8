// HZ: GB 2312 as 7-bit pairs between "~{" and "~}", "~~" for a tilde and
// "~" at the end of a line continuing it.
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>

#include "core/conv_finish_internal.h"
#include "core/stateful_conv.h"
#include "mbcs/mbcs_internal.h"

namespace tessel {
namespace {

struct hz_parser {
  ef_parser base;
  int32_t hz_cs;  // US_ASCII or GB2312_80: the mode of the stream
};

struct hz_conv {
  ef_conv base;
  int32_t hz_cs;  // the mode the output is in
};

void hz_parser_init(ef_parser *parser) {
  ef_parser_init(parser);
  reinterpret_cast<hz_parser *>(parser)->hz_cs = US_ASCII;
}

int hz_next_char(ef_parser *parser, ef_char *ch) {
  auto *hp = reinterpret_cast<hz_parser *>(parser);
  ef_parser *p = parser;
  for (;;) {
    if (!mbcs_begin(p)) return 0;
    unsigned b = p->cur[0];
    if (b == '~') {
      if (!mbcs_need(p, 1)) return 0;
      unsigned c = p->cur[1];
      if (c == '~') {
        ch->ch[0] = '~';
        ch->size = 1;
        ch->property = 0;
        ch->cs = US_ASCII;
        parser_n_increment(p, 2);
        return 1;
      }
      if (c == '{' || c == '}' || c == '\n') {
        if (c == '{') hp->hz_cs = GB2312_80;
        if (c == '}') hp->hz_cs = US_ASCII;
        parser_n_increment(p, 2);
        continue;
      }
      return mbcs_emit(p, ch, 1, US_ASCII);
    }
    if (b < 0x20 || hp->hz_cs == US_ASCII) return mbcs_emit(p, ch, 1, US_ASCII);
    // GB mode: a pair of bytes 0x21..0x7E. A byte outside it is malformed;
    // a first byte whose second is outside it (a line feed) is malformed
    // alone and the second is read anew.
    if (b > 0x7E || b == 0x20) return 0;
    if (!mbcs_need(p, 1)) return 0;
    if (p->cur[1] < 0x21 || p->cur[1] > 0x7E) return 0;
    return mbcs_emit(p, ch, 2, GB2312_80);
  }
}

void hz_conv_init(ef_conv *conv) { reinterpret_cast<hz_conv *>(conv)->hz_cs = US_ASCII; }

struct hz_codec : stateful_codec<hz_conv, true> {
  using stateful_codec::stateful_codec;

  TESSEL_INLINE bool map(ef_char &ch) {
    if (ch.size == 0) return false;
    ascii_from_ucs4(&ch);
    c1_as_ucs4(&ch);
    map_ucs4_by_list(&ch, pref_list::simplified_chinese);
    if (ch.cs == GBK) {
      ef_char narrow;
      if (map_gbk_to_gb2312_80(&narrow, &ch)) ch = narrow;
    }
    return true;
  }

  // "~{" or "~}" into the mode of cs, when the output is in the other.
  static unsigned switch_len(const hz_conv *h, int32_t cs) { return cs == h->hz_cs ? 0 : 2; }
  void switch_to(out_buffer &out, int32_t cs) {
    if (cs == c->hz_cs) return;
    out.put('~');
    out.put(cs == GB2312_80 ? '{' : '}');
    c->hz_cs = cs;
  }

  template <typename Next>
  TESSEL_INLINE encoded put(ef_char &ch, out_buffer &out, ef_parser *, Next) {
    if (ch.cs == US_ASCII && ch.ch[0] == '~') {
      if (!out.fits(switch_len(c, US_ASCII) + 2)) return encoded::no_room;
      switch_to(out, US_ASCII);
      out.put('~');
      out.put('~');
      return encoded::done;
    }
    if (ch.cs == US_ASCII || ch.cs == GB2312_80) {
      bool wide = ch.cs == GB2312_80;
      if (!out.fits((wide ? 2 : 1) + switch_len(c, ch.cs))) return encoded::no_room;
      switch_to(out, ch.cs);
      out.put(ch.ch[0] & 0x7F);
      if (wide) out.put(ch.ch[1] & 0x7F);
      return encoded::done;
    }
    return encoded::not_held;
  }

  void close(out_buffer &out) { switch_to(out, US_ASCII); }

  // '~' is written doubled: it takes the general step.
  run_state run() const {
    bool gb = c->hz_cs == GB2312_80;
    return {gb ? int32_t{GB2312_80} : run_none, c->hz_cs == US_ASCII, '~', 0x80};
  }
  static run_entry entry(const ef_char &ch) {
    return {ch.cs == GB2312_80 ? ch.cs : run_none, 2, ch.ch[0] & 0x7Fu, ch.ch[1] & 0x7Fu};
  }
};

}  // namespace

bool hz_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  return stateful_closing<hz_codec>(conv, seq, len);
}

}  // namespace tessel

using namespace tessel;

EF_EXPORT ef_parser *ef_hz_parser_new(void) {
  return mbcs_parser_new<hz_parser, parser_kind::hz, hz_next_char, hz_parser_init>();
}
EF_EXPORT ef_conv *ef_hz_conv_new(void) { return stateful_conv_new<hz_codec, hz_conv_init>(); }
