// ISO-2022-CN converter: GB 2312 or CNS 11643 plane 1 in G1 (SO), plane 2
// in G2 (ESC N); after a line feed the designations are written again.
#include <tessel/ef_iso2022cn_conv.h>

#include <type_traits>

#include "core/conv_finish_internal.h"
#include "iso2022/iso2022_conv_internal.h"
#include "bulk/utf8_to_stateful.h"

namespace tessel {
namespace {

template <typename Next>
size_t cn_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                       Next next) {
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  out_buffer out{dst, dst_size};
  ef_char ch;
  using memo = run_memo<struct cn_runs>;
  constexpr bool from_utf8 = std::is_same_v<Next, next_from_utf8>;
  for (;;) {
    if constexpr (from_utf8) {
      // A line feed clears the designations: it takes the general step.
      bool so = c->gl == &c->g1;
      stateful_run<memo>({so ? c->g1 : run_none, !so, 0x0A, 0x80}, out, parser);
    }
    if (!next(parser, &ch)) break;
    const uint32_t memo_code = from_utf8 ? run_code(ch) : 0;
    ascii_from_ucs4(&ch);
    c1_as_ucs4(&ch);
    if (ch.cs == ISO10646_UCS4) {
      // GB 2312 first, then the traditional sets. The simplified list also
      // holds GBK, which has nearly every ideograph but cannot be written
      // here, so its answers outside GB 2312 give way to the traditional list.
      uint32_t code = ucs4_of(ch);
      ef_char simplified, gb;
      bool found = map_ucs4_to_list(&simplified, code, pref_list::simplified_chinese);
      if (found && simplified.cs == GBK && map_gbk_to_gb2312_80(&gb, &simplified)) simplified = gb;
      if (found && simplified.cs == GB2312_80) {
        ch = simplified;
      } else if (!map_ucs4_by_list_ok(&ch, pref_list::traditional_chinese) && found) {
        ch = simplified;
      }
    }
    remap_to_iso2022(&ch);
    if (memo_code && memo::get(memo_code) == 0) {
      bool g1_set = ch.cs == GB2312_80 || ch.cs == CNS11643_1992_1;
      memo::put(memo_code, g1_set ? ch.cs : run_none, 2, ch.ch[0], ch.ch[1]);
    }

    bool g1_in = c->gl == &c->g1;
    if (ch.cs == US_ASCII) {
      if (!out.fits(g1_in ? 2 : 1)) return stop(out, parser);
      if (g1_in) out.put(0x0F);
      out.put(ch.ch[0]);
      c->gl = &c->g0;
      if (ch.ch[0] == 0x0A) c->g1 = c->g2 = CS_UNKNOWN;
    } else if (ch.cs == GB2312_80 || ch.cs == CNS11643_1992_1) {
      if (g1_in && c->g1 == ch.cs) {
        if (!out.fits(2)) return stop(out, parser);
      } else {
        bool designate = c->g1 != ch.cs;
        if (!out.fits((designate ? 4 : 0) + 3)) return stop(out, parser);
        if (designate) {
          static const unsigned char kGB[] = {0x1B, '$', ')', 'A'};
          static const unsigned char kCNS1[] = {0x1B, '$', ')', 'G'};
          out.put(ch.cs == GB2312_80 ? kGB : kCNS1, 4);
          c->g1 = ch.cs;
        }
        out.put(0x0E);
        c->gl = &c->g1;
      }
      out.put7(ch, 2);
    } else if (ch.cs == CNS11643_1992_2) {
      bool designate = c->g2 != ch.cs;
      if (!out.fits((designate ? 4 : 0) + 4)) return stop(out, parser);
      if (designate) {
        static const unsigned char kCNS2[] = {0x1B, '$', '*', 'H'};
        out.put(kCNS2, 4);
        c->g2 = ch.cs;
      }
      out.put(0x1B);
      out.put('N');
      out.put7(ch, 2);
    } else if (!pass_illegal(conv, out, ch, parser)) {
      return out.filled;
    }
  }
  return out.filled;
}

size_t cn_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return with_reader(parser,
                     [&](auto next) { return cn_convert_with(conv, dst, dst_size, parser, next); });
}

}  // namespace

bool iso2022cn_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  if (conv->convert != cn_convert) return false;
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  *len = 0;
  if (c->gl == &c->g1) seq[(*len)++] = 0x0F;  // SI
  return true;
}

}  // namespace tessel

EF_EXPORT ef_conv *ef_iso2022cn_conv_new(void) {
  return tessel::iso2022_conv_new_as<tessel::iso2022_conv_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN,
                                                                  CS_UNKNOWN, 0, -1},
                                     tessel::cn_convert>();
}
