// One direction of qrun's relay: bytes in one encoding to bytes in another,
// with terminal control and escape sequences passed through untouched.
//
// Text between controls goes through a libtessel parser and converter. A
// character cut at the end of a read waits for its rest; a byte that starts
// no character becomes U+FFFD (or the replacement the converter's hook
// writes when the target cannot hold U+FFFD). For the 7-bit ISO 2022 forms,
// designations, locking shifts and SO/SI belong to the text and go to the
// parser; for every other encoding they pass through like any other
// sequence.
#ifndef QRUN_RELAY_H
#define QRUN_RELAY_H

#include <stddef.h>

#include <string>
#include <vector>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

namespace qrun {

// What the converter does with a character the target cannot hold.
enum class unmappable { question_mark, drop };

class relay {
 public:
  // Takes ownership of both; `iso2022_text` says whether escape sequences
  // with intermediates and SO/SI are part of the source encoding's text.
  relay(ef_parser *parser, ef_conv *conv, bool iso2022_text, unmappable policy);
  ~relay();
  relay(const relay &) = delete;
  relay &operator=(const relay &) = delete;

  // Converts n bytes, appending the result to out.
  void feed(const unsigned char *p, size_t n, std::string &out);
  // For targets of the ISO-2022-JP family: after each feed, output left in a
  // two-byte set is closed with ESC ( B, so that what follows it (another
  // program's bytes, the next key) starts in ASCII.
  void set_close_to_ascii(bool on) { close_to_ascii_ = on; }
  // The source ended: an incomplete character left waiting becomes U+FFFD.
  void finish(std::string &out);
  // Characters the target could not hold since the last call.
  unsigned take_unmapped() {
    unsigned n = unmapped_;
    unmapped_ = 0;
    return n;
  }

 private:
  enum class state { text, esc, csi, string, string_esc, nf };

  void flush_text(std::string &out, bool complete);
  void close_shift(std::string &out, size_t from);
  void convert_run(std::string &out, const unsigned char *p, size_t n, bool complete);
  static size_t on_illegal(ef_conv *conv, unsigned char *dst, size_t dst_size, int *is_full,
                           const ef_char *ch);
  static int next_char(ef_parser *parser, ef_char *ch);
  static void set_input(ef_parser *parser, const unsigned char *bytes, size_t len);

  // A parser in front of the real one that turns undecodable bytes into
  // U+FFFD; it mirrors the position fields, which the converter reads.
  struct marking_parser {
    ef_parser base;
    ef_parser *inner;
    relay *owner;
  };

  static relay *active_;

  marking_parser front_{};
  bool flush_tail_ = false;
  bool close_to_ascii_ = false;
  ef_conv *conv_;
  bool iso2022_text_;
  unmappable policy_;
  unsigned unmapped_ = 0;
  state state_ = state::text;
  std::vector<unsigned char> text_;  // text waiting to be converted
  std::vector<unsigned char> scratch_;
  std::string seq_;  // an escape sequence being collected
  std::vector<unsigned char> obuf_;
};

// Whether text in this encoding carries ISO 2022 designations and shifts
// inside itself (ISO-2022-JP, -KR, -CN, compound text, plain ISO 2022).
bool is_iso2022_text(const char *canonical_name);

}  // namespace qrun

#endif
