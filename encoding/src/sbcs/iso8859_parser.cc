// ISO 8859, TIS-620 and TCVN 5712 parsers: ASCII in GL through G0 and the
// part's 96-set in GR through G1, read as ISO 2022 or (ISO 8859) plainly.
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_parser.h>

#include "iso2022/iso2022_parser_internal.h"

namespace {

// Builds parsers for 8-bit sets on the ISO 2022 parser object, with ASCII in G0 for the left half
// and the set Right in G1 for the right half. The ordinary constructors stop there, and the engine
// interprets the control sequences it meets. The plain ones start from the same object, then swap
// in plain_init as its init routine and run it once, which installs a different handler for
// non-ISO 2022 input. Each exported function only binds one set to one of these two templates.
template <int32_t Right>
ef_parser *new_8859(ombu::mem_site site = ombu::mem_site::here()) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{US_ASCII, Right, CS_UNKNOWN,
                                                               CS_UNKNOWN, 0, 1}>(site);
}

// The same sets read byte for byte: no escape sequence, shift or single
// shift is interpreted.
template <int32_t Right>
void plain_init(ef_parser *parser) {
  // The cast relies on the parser having been created by new_8859, whose object is an
  // ef_iso2022_parser.
  auto *p = reinterpret_cast<ef_iso2022_parser *>(parser);
  tessel::iso2022_parser_reset(
      p, tessel::iso2022_initial{US_ASCII, Right, CS_UNKNOWN, CS_UNKNOWN, 0, 1});
  // This is set after the reset, so that whatever the reset does to the field, the plain start is
  // what remains.
  p->non_iso2022_start = tessel::iso2022_plain_start;
}

template <int32_t Right>
ef_parser *new_8859_plain(ombu::mem_site site = ombu::mem_site::here()) {
  ef_parser *p = new_8859<Right>(site);
  if (p) {
    // Both steps are needed: storing the routine makes a later call through init return to plain
    // reading, while the direct call below converts the object that new_8859 has already set up in
    // the ordinary way.
    p->init = plain_init<Right>;
    plain_init<Right>(p);
  }
  // A failed allocation skips the setup and comes back as null.
  return p;
}

}  // namespace

// With this parser 0x41 is read from US_ASCII and 0xE9 from ISO8859_1_R, but an escape sequence or
// shift in the input can change what later bytes mean.
EF_EXPORT ef_parser *ef_iso8859_1_parser_new(void) { return new_8859<ISO8859_1_R>(); }
EF_EXPORT ef_parser *ef_iso8859_2_parser_new(void) { return new_8859<ISO8859_2_R>(); }
EF_EXPORT ef_parser *ef_iso8859_3_parser_new(void) { return new_8859<ISO8859_3_R>(); }
EF_EXPORT ef_parser *ef_iso8859_4_parser_new(void) { return new_8859<ISO8859_4_R>(); }
EF_EXPORT ef_parser *ef_iso8859_5_parser_new(void) { return new_8859<ISO8859_5_R>(); }
EF_EXPORT ef_parser *ef_iso8859_6_parser_new(void) { return new_8859<ISO8859_6_R>(); }
EF_EXPORT ef_parser *ef_iso8859_7_parser_new(void) { return new_8859<ISO8859_7_R>(); }
EF_EXPORT ef_parser *ef_iso8859_8_parser_new(void) { return new_8859<ISO8859_8_R>(); }
EF_EXPORT ef_parser *ef_iso8859_9_parser_new(void) { return new_8859<ISO8859_9_R>(); }
EF_EXPORT ef_parser *ef_iso8859_10_parser_new(void) { return new_8859<ISO8859_10_R>(); }
EF_EXPORT ef_parser *ef_iso8859_13_parser_new(void) { return new_8859<ISO8859_13_R>(); }
EF_EXPORT ef_parser *ef_iso8859_14_parser_new(void) { return new_8859<ISO8859_14_R>(); }
EF_EXPORT ef_parser *ef_iso8859_15_parser_new(void) { return new_8859<ISO8859_15_R>(); }
EF_EXPORT ef_parser *ef_iso8859_16_parser_new(void) { return new_8859<ISO8859_16_R>(); }
// These two sets have only the ordinary form, so SS2 and SS3 are interpreted when reading them;
// the matching converter therefore passes single shifts through single_shifts_as_ucs4 before it
// writes.
EF_EXPORT ef_parser *ef_tis620_2533_parser_new(void) { return new_8859<TIS620_2533>(); }
EF_EXPORT ef_parser *ef_tcvn5712_3_1993_parser_new(void) { return new_8859<TCVN5712_3_1993>(); }
// From here on the slots are the same as in the constructors above, but a byte such as 0x1B starts
// no escape sequence, so the two sets stay in place for the whole input.
EF_EXPORT ef_parser *ef_iso8859_1_plain_parser_new(void) { return new_8859_plain<ISO8859_1_R>(); }
EF_EXPORT ef_parser *ef_iso8859_2_plain_parser_new(void) { return new_8859_plain<ISO8859_2_R>(); }
EF_EXPORT ef_parser *ef_iso8859_3_plain_parser_new(void) { return new_8859_plain<ISO8859_3_R>(); }
EF_EXPORT ef_parser *ef_iso8859_4_plain_parser_new(void) { return new_8859_plain<ISO8859_4_R>(); }
EF_EXPORT ef_parser *ef_iso8859_5_plain_parser_new(void) { return new_8859_plain<ISO8859_5_R>(); }
EF_EXPORT ef_parser *ef_iso8859_6_plain_parser_new(void) { return new_8859_plain<ISO8859_6_R>(); }
EF_EXPORT ef_parser *ef_iso8859_7_plain_parser_new(void) { return new_8859_plain<ISO8859_7_R>(); }
EF_EXPORT ef_parser *ef_iso8859_8_plain_parser_new(void) { return new_8859_plain<ISO8859_8_R>(); }
EF_EXPORT ef_parser *ef_iso8859_9_plain_parser_new(void) { return new_8859_plain<ISO8859_9_R>(); }
EF_EXPORT ef_parser *ef_iso8859_10_plain_parser_new(void) { return new_8859_plain<ISO8859_10_R>(); }
EF_EXPORT ef_parser *ef_iso8859_13_plain_parser_new(void) { return new_8859_plain<ISO8859_13_R>(); }
EF_EXPORT ef_parser *ef_iso8859_14_plain_parser_new(void) { return new_8859_plain<ISO8859_14_R>(); }
EF_EXPORT ef_parser *ef_iso8859_15_plain_parser_new(void) { return new_8859_plain<ISO8859_15_R>(); }
EF_EXPORT ef_parser *ef_iso8859_16_plain_parser_new(void) { return new_8859_plain<ISO8859_16_R>(); }
