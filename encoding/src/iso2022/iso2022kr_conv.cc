// ISO-2022-KR converter: ESC $ ) C once at the start of the output, then
// SO/SI between KS C 5601 and ASCII.
#include <tessel/ef_iso2022kr_conv.h>

#include "core/conv_finish_internal.h"
#include "core/stateful_conv.h"
#include "iso2022/iso2022_conv_internal.h"

namespace tessel {
namespace {

// The engine's record has to stay first: kr_init casts the ef_conv pointer straight to this type.
struct iso2022kr_conv {
  ef_iso2022_conv iso2022;
  int kr_designated;  // ESC $ ) C has been written
};

constexpr unsigned char kDesignation[] = {0x1B, '$', ')', 'C'};
constexpr iso2022_conv_initial kInitial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN, 0, -1};

void kr_init(ef_conv *conv) {
  auto *c = reinterpret_cast<iso2022kr_conv *>(conv);
  iso2022_conv_reset(&c->iso2022, kInitial);
  // Zero here makes the next start write the header again, so a reinitialised converter begins a
  // new, complete stream.
  c->kr_designated = 0;
}

struct kr_codec : stateful_codec<iso2022kr_conv, true> {
  ef_iso2022_conv *iso;

  explicit kr_codec(ef_conv *conv) : stateful_codec(conv), iso(&c->iso2022) {}

  // Writes the header at most once per stream. The flag and g1 change only after put_bytes reports
  // done, so a call that ends in no_room still owes the header.
  TESSEL_INLINE encoded start(out_buffer &out) {
    if (c->kr_designated) return encoded::done;
    if (put_bytes(out, kDesignation, 4) != encoded::done) return encoded::no_room;
    c->kr_designated = 1;
    iso->g1 = KSC5601_1987;
    return encoded::done;
  }

  TESSEL_INLINE bool map(ef_char &ch) {
    ascii_from_ucs4(&ch);
    c1_as_ucs4(&ch);
    map_ucs4_by_list(&ch, pref_list::korean);
    remap_to_iso2022(&ch);
    return true;
  }

  template <typename Next>
  TESSEL_INLINE encoded put(ef_char &ch, out_buffer &out, ef_parser *, Next) {
    if (ch.cs == KSC5601_1987) return put_shifted_out(iso, ch, out, kDesignation);
    if (ch.cs == US_ASCII) return put_shifted_in(iso, ch, out);
    return encoded::not_held;
  }

  // Only the shift is undone; kr_designated stays set, so text converted later gets no second
  // header.
  void close(out_buffer &out) { shift_in(iso, out); }

  // While SO holds, runs are of KS C 5601, otherwise of ASCII. Unlike the ISO-2022-CN codec, which
  // gives 0x0A here, a line feed isn't singled out, because put drops no designation at the end of
  // a line.
  run_state run() const {
    bool so = g1_invoked(iso);
    return {so ? int32_t{KSC5601_1987} : run_none, !so, 0x80, 0x80};
  }
  static run_entry entry(const ef_char &ch) {
    return {ch.cs == KSC5601_1987 ? ch.cs : run_none, 2, ch.ch[0], ch.ch[1]};
  }
};

}  // namespace

bool iso2022kr_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  return stateful_closing<kr_codec>(conv, seq, len);
}

}  // namespace tessel

EF_EXPORT ef_conv *ef_iso2022kr_conv_new(void) {
  return tessel::stateful_conv_new<tessel::kr_codec, tessel::kr_init>();
}
