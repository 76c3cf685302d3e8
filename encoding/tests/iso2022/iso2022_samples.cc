// A short realistic stream of every ISO 2022 based encoding, with the
// escape sequences, shifts and segment headers each one uses.
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_iso2022cn_parser.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_xct_parser.h>

#include "iso2022_test_util.h"

namespace iso2022_test {

using tessel_test::bytes;
using tessel_test::cat;
using tessel_test::to_bytes;

// Builds a table that pairs a parser constructor with a hand-written byte stream and the least
// number of characters the stream should yield. Nothing is parsed here: the constructors are
// stored as function pointers, so a caller makes the parser, feeds it the row's input and compares
// what comes out with the count. The rows share no state, and each stream sets up the designations
// and shifts it relies on, so they can be run in any order or singly.
std::vector<parser_sample> parser_samples() {
  // One input serves all the ISO 8859 rows because each byte is one character in these sets, hence
  // their count of 7 for 7 bytes. 0xA0 and 0xFF are the two ends of the upper 96-character range,
  // positions that a 94-character set does not have.
  const bytes latin = {'c', 'a', 'f', 0xE9, 0xA0, 0xFF, 0x0A};
  // Escapes, shifts and segment headers add nothing to a row's count. In EUC-JP, 12 bytes give 7:
  // a, b, A4 A2, 8E B1, 8F B0 A1, B4 C1 and the newline. In compound text, the two bytes after ESC
  // % / and a digit hold a length, 128 * (first - 0x80) + (second - 0x80), covering the encoding
  // name, the 0x02 and the data. For gbk-0, 80 8A means 10: five name bytes, 0x02 and four data
  // bytes. Changing a name or its data means changing that length too.
  std::vector<parser_sample> s = {
      {"ISO 2022",
       ef_iso2022_parser_new,
       {0x1B, '(', 'B', 0x0F, 'a',  'b',  0x1B, '$',  ')',  'C',  0x0E, 0x30, 0x21, 0x0F,
        0x1B, '-', 'A', 0x1B, '~',  0xE9, 0x1B, '*',  'I',  0x8E, 0x31, 0x1B, '&',  '@',
        0x1B, '$', '(', 'B',  0x1B, 'n',  0x24, 0x22, 0x0F, 0x1B, '(',  'B',  'c'},
       7},
      {"ISO 8859-1", ef_iso8859_1_parser_new, latin, 7},
      {"ISO 8859-2", ef_iso8859_2_parser_new, latin, 7},
      {"ISO 8859-3", ef_iso8859_3_parser_new, latin, 7},
      {"ISO 8859-4", ef_iso8859_4_parser_new, latin, 7},
      {"ISO 8859-5", ef_iso8859_5_parser_new, latin, 7},
      {"ISO 8859-6", ef_iso8859_6_parser_new, latin, 7},
      {"ISO 8859-7", ef_iso8859_7_parser_new, latin, 7},
      {"ISO 8859-8", ef_iso8859_8_parser_new, latin, 7},
      {"ISO 8859-9", ef_iso8859_9_parser_new, latin, 7},
      {"ISO 8859-10", ef_iso8859_10_parser_new, latin, 7},
      {"ISO 8859-13", ef_iso8859_13_parser_new, latin, 7},
      {"ISO 8859-14", ef_iso8859_14_parser_new, latin, 7},
      {"ISO 8859-15", ef_iso8859_15_parser_new, latin, 7},
      {"ISO 8859-16", ef_iso8859_16_parser_new, latin, 7},
      {"TIS-620", ef_tis620_2533_parser_new, {'a', 0xA1, 0xD1, 0xE8, 0xB9, 0x0A}, 6},
      {"TCVN 5712", ef_tcvn5712_3_1993_parser_new, {'V', 0xB5, 0xE9, 0x0A}, 4},
      {"EUC-JP",
       ef_eucjp_parser_new,
       {'a', 'b', 0xA4, 0xA2, 0x8E, 0xB1, 0x8F, 0xB0, 0xA1, 0xB4, 0xC1, 0x0A},
       7},
      {"EUC-JISX0213",
       ef_eucjisx0213_parser_new,
       {0xA4, 0xA2, 0xAB, 0xD2, 0x8E, 0xB1, 0x8F, 0xA1, 0xA1, 0x41},
       5},
      {"EUC-KR", ef_euckr_parser_new, {0xC7, 0xD1, 0xB1, 0xDB, ' ', 'a', 0x0A}, 5},
      {"EUC-CN", ef_euccn_parser_new, {0xD6, 0xD0, 0xCE, 0xC4, ' ', 'a', 0x0A}, 5},
      {"EUC-TW",
       ef_euctw_parser_new,
       {0xC4, 0xA1, 0x8E, 0xA2, 0xA1, 0xA1, 'a', 0x8E, 0xA3, 0xA1, 0xA1, 0x0A},
       5},
      {"ISO-2022-JP-8",
       ef_iso2022jp_8_parser_new,
       {'a', 0xB1, 0x1B, '$', 'B', 0x24, 0x22, 0x1B, '(', 'B', 0x0A},
       4},
      {"ISO-2022-JP",
       ef_iso2022jp_7_parser_new,
       {0x1B, '$', 'B',  0x24, 0x22, 0x3F, 0x4D, 0x1B, '(', 'B', 'a',  0x0E, 0x31, 0x0F, 0x1B,
        '&',  '@', 0x1B, '$',  'B',  0x24, 0x22, 0x1B, '(', 'J', 0x5C, 0x1B, '(',  'B',  0x0A},
       7},
      {"ISO-2022-JP-2",
       ef_iso2022jp2_parser_new,
       {0x1B, '.',  'A',  0x1B, 'N', 0x69, 0x1B, '$', '(',  'C',  0x30, 0x21, 0x1B, '$',
        'A',  0x30, 0x21, 0x1B, '.', 'F',  0x1B, 'N', 0x61, 0x1B, '(',  'B',  0x0A},
       5},
      {"ISO-2022-JP-3",
       ef_iso2022jp3_parser_new,
       {0x1B, '$', '(', 'O', 0x2B, 0x52, 0x24, 0x22, 0x1B, '$', '(', 'P', 0x21, 0x21, 0x1B, '(',
        'B', 'a'},
       4},
      {"ISO-2022-KR",
       ef_iso2022kr_parser_new,
       {0x1B, '$', ')', 'C', 0x0E, 0x47, 0x51, 0x31, 0x5B, 0x0F, ' ', 'a', 0x0A},
       5},
      {"ISO-2022-CN",
       ef_iso2022cn_parser_new,
       {0x1B, '$',  ')',  'A',  0x0E, 0x56, 0x50, 0x1B, '$',  '*',  'H',  0x1B, 'N',
        0x21, 0x21, 0x0F, 0x0A, 0x1B, '$',  ')',  'G',  0x0E, 0x44, 0x21, 0x0F, 'a'},
       5},
      {"compound text", ef_xct_parser_new,
       cat({{'a',  0xE9, 0x1B, '-', 'L',  0xC9, 0x1B, '$', '(',  'B', 0x24,
             0x22, 0x1B, '(',  'B', 0x1B, '%',  '/',  '2', 0x80, 0x89},
            to_bytes("big5-0"),
            {0x02, 0xA4, 0x40, 0x1B, '%', '/', '2', 0x80, 0x89},
            to_bytes("BIG5-0"),
            {0x02, 0x80, 0x89},
            to_bytes("BIG5-0"),
            {0x02, 0xA4, 0x40, 0xA4, 0x41, 'a', 0x1B, '%', '/', '2', 0x80, 0x8A},
            to_bytes("gbk-0"),
            {0x02, 0xB0, 0xA1, 0x81, 0x40, 0x1B, '%', '/', '1', 0x80, 0x88},
            to_bytes("koi8-r"),
            {0x02, 0xC1, 0x1B, '%', '/', '2', 0x80, 0x87},
            to_bytes("xyz-0"),
            {0x02, 'z', 0x0A}}),
       13},
  };
  // The caller owns a fresh table on every call, with its own copy of each input, so altering one
  // result cannot affect another.
  return s;
}

}  // namespace iso2022_test
