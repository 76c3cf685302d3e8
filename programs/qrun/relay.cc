// One direction of qrun's relay: escape sequences apart, text converted.
#include "relay.h"

#include <string.h>

namespace qrun {
namespace {

constexpr unsigned char ESC = 0x1B;
constexpr size_t max_seq = 64;      // an escape sequence longer than this is passed on as it is
constexpr size_t max_waiting = 32;  // bytes of an unfinished character kept for the next read

void copy_position(ef_parser *to, const ef_parser *from) {
  to->cur = from->cur;
  to->mark_remaining = from->mark_remaining;
  to->remaining = from->remaining;
  to->at_end = from->at_end;
}

void replacement(ef_char *ch) {
  ch->ch[0] = 0;
  ch->ch[1] = 0;
  ch->ch[2] = 0xFF;
  ch->ch[3] = 0xFD;
  ch->size = 4;
  ch->property = 0;
  ch->cs = ISO10646_UCS4;
}

}  // namespace

bool is_iso2022_text(const char *name) {
  return strncmp(name, "ISO-2022", 8) == 0 || strncmp(name, "COMPOUND_TEXT", 13) == 0;
}

relay::relay(ef_parser *parser, ef_conv *conv, bool iso2022_text, unmappable policy)
    : conv_(conv), iso2022_text_(iso2022_text), policy_(policy), obuf_(16 * 1024) {
  front_.inner = parser;
  front_.owner = this;
  ef_parser_init(&front_.base);
  front_.base.init = ef_parser_init;
  front_.base.set_input = set_input;
  front_.base.destroy = nullptr;
  front_.base.next_char = next_char;
  parser->init(parser);
  conv_->init(conv_);
  conv_->illegal_char = on_illegal;
}

relay::~relay() {
  front_.inner->destroy(front_.inner);
  conv_->destroy(conv_);
}

// The converter gives its hook no context of ours: the relay converting
// at the moment is the one the hook reports to.
relay *relay::active_ = nullptr;

size_t relay::on_illegal(ef_conv *, unsigned char *dst, size_t dst_size, int *is_full,
                         const ef_char *) {
  relay *r = active_;
  if (r) r->unmapped_++;
  if (!r || r->policy_ == unmappable::drop) return 0;
  if (dst_size < 1) {
    if (r) r->unmapped_--;  // asked again once there is room
    *is_full = 1;
    return 0;
  }
  dst[0] = '?';
  return 1;
}

void relay::set_input(ef_parser *parser, const unsigned char *bytes, size_t len) {
  auto *p = reinterpret_cast<marking_parser *>(parser);
  p->inner->set_input(p->inner, bytes, len);
  copy_position(parser, p->inner);
}

int relay::next_char(ef_parser *parser, ef_char *ch) {
  auto *p = reinterpret_cast<marking_parser *>(parser);
  ef_parser *in = p->inner;
  copy_position(in, parser);
  int ok = in->next_char(in, ch);
  if (!ok && in->remaining > 0 && (!in->at_end || p->owner->flush_tail_)) {
    // Bytes that start no character, or a character cut off for good:
    // shown as one replacement character, never dropped unseen.
    in->cur += in->at_end ? in->remaining : 1;
    in->remaining = in->at_end ? 0 : in->remaining - 1;
    in->at_end = in->remaining == 0;
    replacement(ch);
    ok = 1;
  }
  copy_position(parser, in);
  return ok;
}

void relay::convert_run(std::string &out, const unsigned char *p, size_t n, bool complete) {
  flush_tail_ = complete;
  ef_parser *f = &front_.base;
  f->set_input(f, p, n);
  active_ = this;
  for (int pass = 0; pass < 2; pass++) {
    size_t got;
    while ((got = conv_->convert(conv_, obuf_.data(), obuf_.size(), f)) > 0) {
      out.append(reinterpret_cast<const char *>(obuf_.data()), got);
    }
    // A tail far longer than any character is given up as broken.
    if (f->remaining <= max_waiting || flush_tail_) break;
    flush_tail_ = true;
    f->set_input(f, f->cur, f->remaining);
  }
  active_ = nullptr;
  text_.assign(f->cur, f->cur + f->remaining);
}

void relay::flush_text(std::string &out, bool complete) {
  if (text_.empty()) return;
  // The text moves to the scratch buffer; what stays unconverted comes back.
  scratch_.swap(text_);
  text_.clear();
  convert_run(out, scratch_.data(), scratch_.size(), complete);
}

void relay::feed(const unsigned char *p, size_t n, std::string &out) {
  for (size_t i = 0; i < n; i++) {
    unsigned char c = p[i];
    switch (state_) {
      case state::text:
        if (c == ESC) {
          seq_.assign(1, static_cast<char>(c));
          state_ = state::esc;
        } else if ((c < 0x20 || c == 0x7F) && !(iso2022_text_ && (c == 0x0E || c == 0x0F))) {
          flush_text(out, true);
          out.push_back(static_cast<char>(c));
        } else {
          text_.push_back(c);
        }
        break;
      case state::esc:
        seq_.push_back(static_cast<char>(c));
        if (c == '[') {
          flush_text(out, true);
          out += seq_;
          state_ = state::csi;
        } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
          flush_text(out, true);
          out += seq_;
          state_ = state::string;
        } else if (c >= 0x20 && c <= 0x2F) {
          state_ = state::nf;
        } else if (iso2022_text_ && strchr("NOno|}~", c) && c) {
          text_.insert(text_.end(), seq_.begin(), seq_.end());
          state_ = state::text;
        } else {
          flush_text(out, true);
          out += seq_;
          state_ = state::text;
        }
        break;
      case state::nf:
        seq_.push_back(static_cast<char>(c));
        if (c >= 0x30 && c <= 0x7E) {
          if (iso2022_text_) {
            text_.insert(text_.end(), seq_.begin(), seq_.end());
          } else {
            flush_text(out, true);
            out += seq_;
          }
          state_ = state::text;
        } else if (c < 0x20 || c > 0x2F || seq_.size() > max_seq) {
          flush_text(out, true);
          out += seq_;
          state_ = state::text;
        }
        break;
      case state::csi:
        out.push_back(static_cast<char>(c));
        if (c >= 0x40 && c <= 0x7E) state_ = state::text;
        break;
      case state::string:
        if (c == ESC) {
          state_ = state::string_esc;
        } else {
          out.push_back(static_cast<char>(c));
          if (c == 0x07) state_ = state::text;
        }
        break;
      case state::string_esc:
        out.push_back(static_cast<char>(ESC));
        out.push_back(static_cast<char>(c));
        state_ = c == '\\' ? state::text : state::string;
        break;
    }
  }
  // Text at the end of a read is converted now; only an unfinished
  // character waits.
  size_t before = out.size();
  flush_text(out, false);
  if (close_to_ascii_) close_shift(out, before);
}

void relay::close_shift(std::string &out, size_t from) {
  // The last designation written decides the state the output ends in.
  size_t esc = out.rfind('\x1B');
  if (esc == std::string::npos || esc < from || esc + 1 >= out.size() || out[esc + 1] != '$')
    return;
  out += "\x1B(B";
  conv_->init(conv_);
}

void relay::finish(std::string &out) {
  if (state_ == state::esc || state_ == state::nf) out += seq_;
  state_ = state::text;
  flush_text(out, true);
}

}  // namespace qrun
