// HZ: GB 2312 as 7-bit pairs between "~{" and "~}", "~~" for a tilde and
// "~" at the end of a line continuing it.
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>

#include "core/conv_finish_internal.h"
#include "mbcs/mbcs_internal.h"
#include "bulk/utf8_to_stateful.h"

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

size_t hz_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  auto *hc = reinterpret_cast<hz_conv *>(conv);
  out_buffer out{dst, dst_size};
  ef_char ch;
  using memo = run_memo<struct hz_runs>;
  const bool from_utf8 = parser_kind_of(parser) == parser_kind::utf8;
  for (;;) {
    if (from_utf8) {
      // '~' is written doubled: it takes the general step.
      bool gb = hc->hz_cs == GB2312_80;
      stateful_run<memo>({gb ? int32_t{GB2312_80} : run_none, hc->hz_cs == US_ASCII, '~', 0x80},
                         out, parser);
    }
    if (!ef_parser_next_char(parser, &ch)) break;
    if (ch.size == 0) continue;
    const uint32_t memo_code = from_utf8 ? run_code(ch) : 0;
    ascii_from_ucs4(&ch);
    c1_as_ucs4(&ch);
    map_ucs4_by_list(&ch, pref_list::simplified_chinese);
    if (ch.cs == GBK) {
      ef_char narrow;
      if (map_gbk_to_gb2312_80(&narrow, &ch)) ch = narrow;
    }
    if (memo_code && memo::get(memo_code) == 0)
      memo::put(memo_code, ch.cs == GB2312_80 ? ch.cs : run_none, 2, ch.ch[0] & 0x7F,
                ch.ch[1] & 0x7F);
    if (ch.cs == US_ASCII && ch.ch[0] == '~') {
      bool switch_back = hc->hz_cs == GB2312_80;
      if (!out.fits(switch_back ? 4 : 2)) return stop(out, parser);
      if (switch_back) {
        out.put('~');
        out.put('}');
        hc->hz_cs = US_ASCII;
      }
      out.put('~');
      out.put('~');
    } else if (ch.cs == US_ASCII || ch.cs == GB2312_80) {
      bool wide = ch.cs == GB2312_80;
      bool switching = ch.cs != hc->hz_cs;
      if (!out.fits((wide ? 2 : 1) + (switching ? 2 : 0))) return stop(out, parser);
      if (switching) {
        out.put('~');
        out.put(wide ? '{' : '}');
        hc->hz_cs = ch.cs;
      }
      out.put(ch.ch[0] & 0x7F);
      if (wide) out.put(ch.ch[1] & 0x7F);
    } else if (!pass_illegal(conv, out, ch, parser)) {
      return out.filled;
    }
  }
  return out.filled;
}

}  // namespace

bool hz_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  if (conv->convert != hz_convert) return false;
  *len = 0;
  if (reinterpret_cast<hz_conv *>(conv)->hz_cs == GB2312_80) {
    seq[(*len)++] = '~';
    seq[(*len)++] = '}';
  }
  return true;
}

}  // namespace tessel

using namespace tessel;

EF_EXPORT ef_parser *ef_hz_parser_new(void) {
  return mbcs_parser_new<hz_parser, parser_kind::hz, hz_next_char, hz_parser_init>();
}
EF_EXPORT ef_conv *ef_hz_conv_new(void) { return conv_new<hz_conv, hz_convert, hz_conv_init>(); }
