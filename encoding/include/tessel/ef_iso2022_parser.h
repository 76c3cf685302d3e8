/* The ISO 2022 decoding engine: G0..G3 designations invoked into GL and GR,
 * locking and single shifts, and (for compound text) switches into segments
 * of other coding systems. Every ISO 2022 based parser of libtessel is this
 * object with different initial designations. */
#ifndef TESSEL_EF_ISO2022_PARSER_H
#define TESSEL_EF_ISO2022_PARSER_H

#include <stdint.h>

#include <tessel/ef_char.h>
#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

/* Designation slots hold ef_charset values (CS_UNKNOWN when empty), kept as
 * signed 32-bit integers because revised identifiers lie outside the
 * enumeration. `gl` and `gr` point at the slot invoked into each half (or
 * at a fixed DEC special graphics slot after SO when `so_dec_special` is
 * set), so a designation into an invoked slot takes effect at once; null
 * means nothing is invoked. */
typedef struct ef_iso2022_parser {
  ef_parser parser;

  int32_t *gl;
  int32_t *gr;
  int32_t g0;
  int32_t g1;
  int32_t g2;
  int32_t g3;
  int32_t non_iso2022_cs; /* active ESC % coding system, -1 when none */
  unsigned char so_dec_special;
  unsigned char single_shifted;

  /* Called after an ESC % sequence has been read (positioned after it). */
  int (*non_iso2022_start)(struct ef_iso2022_parser *parser);
  /* Called for each unit while `non_iso2022_cs` is active. */
  int (*non_iso2022_next)(struct ef_iso2022_parser *parser, ef_char *ch);
} ef_iso2022_parser;

/* A parser with nothing designated and nothing invoked. */
EF_EXPORT ef_parser *ef_iso2022_parser_new(void);

EF_END_DECLS

#endif
