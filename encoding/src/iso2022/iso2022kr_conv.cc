// ISO-2022-KR converter: ESC $ ) C once at the start of the output, then
// SO/SI between KS C 5601 and ASCII.
#include <tessel/ef_iso2022kr_conv.h>

#include <type_traits>

#include "core/conv_finish_internal.h"
#include "iso2022/iso2022_conv_internal.h"
#include "bulk/utf8_to_stateful.h"

namespace tessel {
namespace {

struct iso2022kr_conv {
  ef_iso2022_conv iso2022;
  int kr_designated;  // ESC $ ) C has been written
};

constexpr iso2022_conv_initial kInitial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN, 0, -1};

void kr_init(ef_conv *conv) {
  auto *c = reinterpret_cast<iso2022kr_conv *>(conv);
  iso2022_conv_reset(&c->iso2022, kInitial);
  c->kr_designated = 0;
}

template <typename Next>
size_t kr_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                       Next next) {
  auto *k = reinterpret_cast<iso2022kr_conv *>(conv);
  ef_iso2022_conv *c = &k->iso2022;
  out_buffer out{dst, dst_size};
  if (!k->kr_designated) {
    if (!out.fits(4)) return 0;
    static const unsigned char kDesignation[] = {0x1B, '$', ')', 'C'};
    out.put(kDesignation, 4);
    k->kr_designated = 1;
    c->g1 = KSC5601_1987;
  }
  ef_char ch;
  using memo = run_memo<struct kr_runs>;
  constexpr bool from_utf8 = std::is_same_v<Next, next_from_utf8>;
  for (;;) {
    if constexpr (from_utf8) {
      bool so = c->gl == &c->g1;
      stateful_run<memo>({so ? int32_t{KSC5601_1987} : run_none, !so, 0x80, 0x80}, out, parser);
    }
    if (!next(parser, &ch)) break;
    const uint32_t memo_code = from_utf8 ? run_code(ch) : 0;
    ascii_from_ucs4(&ch);
    c1_as_ucs4(&ch);
    map_ucs4_by_list(&ch, pref_list::korean);
    remap_to_iso2022(&ch);
    if (memo_code && memo::get(memo_code) == 0)
      memo::put(memo_code, ch.cs == KSC5601_1987 ? ch.cs : run_none, 2, ch.ch[0], ch.ch[1]);
    bool shifted = c->gl == &c->g1;
    if (ch.cs == KSC5601_1987) {
      if (!out.fits(shifted ? 2 : 3)) return stop(out, parser);
      if (!shifted) out.put(0x0E);
      out.put7(ch, 2);
      c->gl = &c->g1;
    } else if (ch.cs == US_ASCII) {
      if (!out.fits(shifted ? 2 : 1)) return stop(out, parser);
      if (shifted) out.put(0x0F);
      out.put(ch.ch[0]);
      c->gl = &c->g0;
    } else if (!pass_illegal(conv, out, ch, parser)) {
      return out.filled;
    }
  }
  return out.filled;
}

size_t kr_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return with_reader(parser,
                     [&](auto next) { return kr_convert_with(conv, dst, dst_size, parser, next); });
}

}  // namespace

bool iso2022kr_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  if (conv->convert != kr_convert) return false;
  ef_iso2022_conv *c = &reinterpret_cast<iso2022kr_conv *>(conv)->iso2022;
  *len = 0;
  if (c->gl == &c->g1) seq[(*len)++] = 0x0F;  // SI
  return true;
}

}  // namespace tessel

EF_EXPORT ef_conv *ef_iso2022kr_conv_new(void) {
  return tessel::iso2022_conv_new_as<tessel::kInitial, tessel::kr_convert, tessel::iso2022kr_conv,
                                     tessel::kr_init>();
}
