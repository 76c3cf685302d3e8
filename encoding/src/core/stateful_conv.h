// The converters whose output depends on a shift or designation state (the
// ISO-2022-JP forms, ISO-2022-KR, ISO-2022-CN, compound text, HZ): each is
// a codec, a one-character step over its record, run by the converter
// base's loop, with its UTF-8 runs (bulk/utf8_to_stateful.h) and its
// closing sequence taken from the same rules.
//
// A codec is a class made over the converter for one call of convert (or
// of the closing), deriving from stateful_codec<record, runs>, with:
//   Codec(conv)         (stateful_codec's, or one that also reads what the
//                       call needs: the locale, ...)
//   start(out)          what is written once before the first character
//                       (by default nothing)
//   map(ch)             the character as the encoding takes it; false for
//                       one that writes nothing
//   put(ch, out, parser, next)
//                       writes the mapped character and changes the state
//                       (encoded::not_held for pass_illegal)
//   close(out)          the bytes back to the initial state, changing the
//                       state as writing them does (at most
//                       EF_CONV_FINISH_MAX)
// and, with runs, the UTF-8 runs:
//   run() const         the run_state of the current state
//   entry(ch)           what the memo keeps of a mapped character
#ifndef TESSEL_STATEFUL_CONV_H
#define TESSEL_STATEFUL_CONV_H

#include <string.h>

#include <type_traits>

#include "bulk/utf8_to_stateful.h"
#include "core/conv_base.h"

namespace tessel {

// What the memo of the UTF-8 runs keeps of a mapped character: its bytes
// while cs is invoked, or run_none for a character of the general step.
struct run_entry {
  int32_t cs;
  unsigned n;
  unsigned b0, b1;
};

// The record (c) of the converter and what a codec has by default.
template <typename Record, bool Runs>
struct stateful_codec {
  using record = Record;
  static constexpr bool runs = Runs;
  Record *c;

  explicit stateful_codec(ef_conv *conv) : c(reinterpret_cast<Record *>(conv)) {}
  TESSEL_INLINE encoded start(out_buffer &) { return encoded::done; }
};

template <typename Codec, typename Next>
TESSEL_INLINE size_t stateful_convert_with(ef_conv *conv, out_buffer &out, ef_parser *parser,
                                           Next next) {
  Codec codec(conv);
  if (codec.start(out) != encoded::done) return 0;
  constexpr bool runs = Codec::runs && std::is_same_v<Next, next_from_utf8>;
  using memo = run_memo<Codec>;
  return convert_chars(
      conv, out, parser, next,
      [&codec, parser, next](ef_char &ch, out_buffer &o) {
        const uint32_t code = runs ? run_code(ch) : 0;
        if (!codec.map(ch)) return encoded::done;
        if constexpr (runs) {
          if (code && memo::get(code) == 0) {
            const run_entry e = codec.entry(ch);
            memo::put(code, e.cs, e.n, e.b0, e.b1);
          }
        }
        return codec.put(ch, o, parser, next);
      },
      [&codec](out_buffer &o, ef_parser *p) {
        if constexpr (runs)
          stateful_run<memo>(codec.run(), o, p);
        else
          (void)codec;  // used only by codecs with runs
      });
}

// The convert function of the codec's converters.
template <typename Codec>
size_t stateful_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  out_buffer out{dst, dst_size};
  return with_reader(
      parser, [&](auto next) { return stateful_convert_with<Codec>(conv, out, parser, next); });
}

// A converter of the codec (record type, Init as conv_new takes it).
template <typename Codec, void (*Init)(ef_conv *)>
ef_conv *stateful_conv_new(ombu::mem_site site = ombu::mem_site::here()) {
  return conv_new<typename Codec::record, stateful_convert<Codec>, Init>(site);
}

// For ef_conv_finish: false when conv is not the codec's; otherwise true,
// with the closing sequence in seq and its length in *len. The converter
// is left as it was (ef_conv_finish resets it once the bytes fit).
template <typename Codec>
bool stateful_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  using record = typename Codec::record;
  if (conv->convert != stateful_convert<Codec>) return false;
  record saved;
  memcpy(&saved, conv, sizeof saved);
  Codec codec(conv);
  out_buffer out{seq, EF_CONV_FINISH_MAX};
  codec.close(out);
  *len = out.filled;
  memcpy(static_cast<void *>(conv), &saved, sizeof saved);
  return true;
}

}  // namespace tessel

#endif
