// Compound text parser: ISO 2022 with ASCII in GL and ISO 8859-1 in GR, plus
// the extended segments (ESC % / 1 and ESC % / 2) that carry text of other
// coding systems, including the duplicated Big5 header some writers emit.
#include <stdlib.h>
#include <string.h>

#include <tessel/ef_xct_parser.h>

#include "iso2022/iso2022_parser_internal.h"
#include "core/parser_base.h"

namespace tessel {
namespace {

constexpr unsigned char kSTX = 0x02;

// Where the parser stands in an extended segment.
struct segment_state {
  int32_t left;  // bytes of the current segment not yet delivered
  int32_t cs;    // charset of the current segment, -1 when none
  unsigned char big5_buggy;
};

constexpr segment_state kNoSegment = {0, -1, 0};

struct xct_parser {
  iso2022_parser_obj engine;
  segment_state seg;

  // Segment state at the engine's last mark, so that bytes given back (by
  // the engine, or by a converter rewinding to the mark) are read again
  // with the state they were first read with.
  segment_state saved;
  int32_t saved_non_iso2022_cs;
  unsigned char tracking;  // saved_cur and after_cur refer to the current buffer
  const unsigned char *saved_cur;
  const unsigned char *after_cur;  // position after the last character returned
};

struct segment_name {
  int32_t sequence;  // non_iso2022_cs of ESC % / 1 (0xA1) or ESC % / 2 (0xA2)
  const char *name;
  int32_t cs;
};

constexpr segment_name kNames[] = {
    {0xA1, "iscii-dev", ISCII_HINDI},
    {0xA1, "koi8-r", KOI8_R},
    {0xA1, "koi8-u", KOI8_U},
    {0xA1, "viscii1.1-1", VISCII},
    {0xA2, "big5-0", BIG5},
    {0xA2, "BIG5-0", BIG5},
    {0xA2, "gbk-0", GBK},
};

// The repeated header that follows the first STX in the duplicated form.
constexpr unsigned char kDuplicatedHeader[10] = {kSTX, 0x80, 0x89, 'B', 'I',
                                                 'G',  '5',  '-',  '0', kSTX};

inline xct_parser *as_xct(ef_iso2022_parser *p) { return reinterpret_cast<xct_parser *>(p); }

// The engine's hooks: entering an ESC % segment (non_iso2022_start), and
// the segment state its marks save and its resets restore.
int xct_parser_start(ef_iso2022_parser *ip);
void xct_parser_save(ef_iso2022_parser *ip);
void xct_parser_restore(ef_iso2022_parser *ip);

int fail_incomplete(ef_iso2022_parser *p) {
  iso2022_parser_reset_to_mark(p);
  p->parser.at_end = 1;
  return 0;
}

int xct_next(ef_iso2022_parser *ip, ef_char *ch) {
  xct_parser *p = as_xct(ip);
  ef_parser *bp = &ip->parser;
  unsigned char b = *bp->cur;
  if (p->seg.left <= 0) {
    if (p->seg.big5_buggy && p->seg.cs == BIG5 && b >= 0xA1 && b <= 0xF9) {
      p->seg.left = 2;  // the duplicated form runs on while Big5 leads follow
    } else {
      p->seg = kNoSegment;
      return 0;
    }
  }
  if (ch->size < 4) ch->ch[ch->size++] = b;
  ch->cs = static_cast<int16_t>(p->seg.cs);
  p->seg.left--;
  parser_increment(bp);
  return 1;
}

// A converter that cannot write a character rewinds the parser to the
// mark with the base reset; the segment counters are rewound here.
void sync_after_rewind(xct_parser *p) {
  const unsigned char *cur = p->engine.pub.parser.cur;
  if (p->tracking && cur == p->saved_cur && cur != p->after_cur) xct_parser_restore(&p->engine.pub);
}

int xct_next_char(ef_parser *parser, ef_char *ch) {
  auto *p = reinterpret_cast<xct_parser *>(parser);
  sync_after_rewind(p);
  p->tracking = 1;
  int r = iso2022_parser_next_char(parser, ch);
  p->after_cur = r ? parser->cur : nullptr;
  return r;
}

void xct_set_input(ef_parser *parser, const unsigned char *bytes, size_t len) {
  auto *p = reinterpret_cast<xct_parser *>(parser);
  sync_after_rewind(p);
  iso2022_parser_set_input(parser, bytes, len);
  p->tracking = 0;
}

void xct_init(ef_parser *parser) {
  auto *p = reinterpret_cast<xct_parser *>(parser);
  p->tracking = 0;
  p->after_cur = nullptr;
  iso2022_parser_reset(&p->engine.pub,
                       iso2022_initial{US_ASCII, ISO8859_1_R, CS_UNKNOWN, CS_UNKNOWN, 0, 1});
  p->seg = kNoSegment;
  xct_parser_save(&p->engine.pub);
}

// Entered after ESC % / 1 or ESC % / 2 (or another ESC % sequence), on the
// first length byte, which the engine has checked is present.
int xct_parser_start(ef_iso2022_parser *ip) {
  xct_parser *p = as_xct(ip);
  ef_parser *bp = &ip->parser;

  int m = *bp->cur;
  if (!parser_increment(bp)) return fail_incomplete(ip);
  int l = *bp->cur;
  int32_t length = (m - 0x80) * 128 + (l - 0x80);

  const unsigned char *name = bp->cur + 1;
  int32_t count = length;
  bool found = false;
  while (count > 0) {
    if (!parser_increment(bp)) return fail_incomplete(ip);
    count--;
    if (*bp->cur == kSTX) {
      found = true;
      break;
    }
  }
  if (!found) {
    // No STX inside the segment: it is not entered, decoding resumes on its
    // last byte.
    p->seg = kNoSegment;
    return 1;
  }

  size_t name_len = static_cast<size_t>(bp->cur - name);
  const segment_name *entry = nullptr;
  for (const auto &n : kNames) {
    if (n.sequence == ip->non_iso2022_cs && strlen(n.name) == name_len &&
        memcmp(n.name, name, name_len) == 0) {
      entry = &n;
      break;
    }
  }
  if (!entry) return 0;  // unknown: fail on the STX

  unsigned char buggy = 0;
  if (entry->cs == BIG5 && entry->name[0] == 'B') {
    if (bp->remaining > 9) {
      if (memcmp(bp->cur, kDuplicatedHeader, sizeof(kDuplicatedHeader)) == 0) {
        parser_n_increment(bp, 9);
        buggy = 1;
      }
    } else if (memcmp(bp->cur, kDuplicatedHeader, bp->remaining) == 0) {
      // The buffer ends inside what may be the repeated header: wait for
      // the rest rather than take header bytes as text.
      return fail_incomplete(ip);
    }
  }

  p->seg.big5_buggy = buggy;
  p->seg.left = length - static_cast<int32_t>(name_len + 1);
  p->seg.cs = entry->cs;
  parser_increment(bp);  // the STX
  return 1;
}

void xct_parser_save(ef_iso2022_parser *ip) {
  xct_parser *p = as_xct(ip);
  p->saved = p->seg;
  p->saved_non_iso2022_cs = ip->non_iso2022_cs;
  p->saved_cur = ip->parser.cur;
}

void xct_parser_restore(ef_iso2022_parser *ip) {
  xct_parser *p = as_xct(ip);
  p->seg = p->saved;
  ip->non_iso2022_cs = p->saved_non_iso2022_cs;
}

}  // namespace
}  // namespace tessel

EF_EXPORT ef_parser *ef_xct_parser_new(void) {
  auto *p = tessel::alloc_parser<tessel::xct_parser>(tessel::parser_kind::compound_text,
                                                     tessel::xct_next_char);
  if (!p) return nullptr;
  p->engine.save = tessel::xct_parser_save;
  p->engine.restore = tessel::xct_parser_restore;
  p->engine.pub.non_iso2022_start = tessel::xct_parser_start;
  p->engine.pub.non_iso2022_next = tessel::xct_next;
  tessel::xct_init(&p->engine.pub.parser);
  p->engine.pub.parser.init = tessel::xct_init;
  p->engine.pub.parser.set_input = tessel::xct_set_input;
  return &p->engine.pub.parser;
}
