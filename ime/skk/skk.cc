// ime-skk: Japanese input in the SKK way. Lowercase romaji become kana
// committed at once; an uppercase letter opens a reading, a second one marks
// the okurigana, Space converts through the dictionaries, and a reading
// without candidates opens the registration of a new word.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ombu/bl_debug.h>

#include "im_common.h"
#include "romaji.h"
#include "skk_dict.h"

namespace {

// Turns each key press into an edit of one preedit store, a dictionary look-up or bytes committed
// to the terminal. handle_key tries its numbered cases from top to bottom, so an earlier case
// hides a later one. Kana typing goes through romaji, whose callbacks edit the store, and
// conversion_step swaps the reading for a candidate. fix sends the store out through commit, or
// moves it into the word being registered, and reset then clears it. The phase field and the open
// candidate set decide what Space, Backspace and letters mean.
constexpr unsigned int kTyped = 64;  // characters a user types into one store
// The preedit store also receives dictionary results (up to 100
// characters) followed by two okurigana cells and a pending letter.
constexpr unsigned int kStore = SKK_DICT_MAX_RESULT + 8;
// A registered word is at most what a look-up can give back whole.
constexpr unsigned int kRegistration = SKK_DICT_MAX_RESULT;

// The first three values index mode_names; kAscii has no entry there, so mode_name must test for
// it before indexing.
enum { kHiragana = 0, kKatakana = 1, kFullWidth = 2, kAscii = 3 };

const unsigned char kModeNames[3][5] = {
    {0xA4, 0xAB, 0xA4, 0xCA, 0},  // hiragana
    {0xA5, 0xAB, 0xA5, 0xCA, 0},  // katakana
    {0xC1, 0xB4, 0xB1, 0xD1, 0},  // full-width alphanumeric
};

// One input method instance. im must stay the first member, because the host holds a pointer to it
// and of casts that pointer back. calloc makes a new instance start switched off, in phase 0 and
// without text.
struct skk_im {
  ui_im im;
  bool on;
  // 0 is direct input, 1 a reading, 2 a marked okurigana not yet complete, 3 one finished
  // okurigana cell, 4 two of them. Typing OkuRu goes to 1 at O, 2 at R and 3 at the last u; ITta
  // goes to 1, 2 at T, 3 at the second t and 4 at a.
  int phase;
  int term_encoding;
  ef_parser *term_parser;
  ef_conv *term_conv;
  ef_char preedit[kStore];
  unsigned int preedit_len;
  skk_cand_set *cand;
  char *mode_names[3];
  im_romaji_state pending;
  int okuri;  // (letter - 'a') of the okurigana consonant, 0 none
  int mode;
  bool registering;
  ef_char reg[kRegistration];
  unsigned int reg_len;
  // The reading being registered, in dictionary form: with okurigana it ends in the consonant
  // letter. The prompt shows it and the new word is stored under it.
  ef_char saved[kStore];
  unsigned int saved_len;
  int saved_phase, saved_okuri, saved_mode;
  ef_char okuri_cells[2];
  skk_completion_set *comp;
  bool last_dropped;  // the last typed character found the store full
};

imcommon::im_module g_module;

skk_im *of(ui_im *im) { return reinterpret_cast<skk_im *>(im); }

const ui_im_export_syms *syms() { return g_module.syms(); }

ef_char ascii_char(int c) {
  ef_char ch = {{static_cast<unsigned char>(c), 0, 0, 0}, 1, 0, US_ASCII};
  return ch;
}

// A code above 255 is a JIS X 0208 character given as its EUC-JP code.
ef_char code_char(unsigned int code) {
  if (code <= 0xFF) return ascii_char(static_cast<int>(code));
  // Clearing the high bit of both EUC-JP bytes gives the JIS X 0208 code: 0xA3C1 becomes 0x23
  // 0x41.
  ef_char ch = {{static_cast<unsigned char>((code >> 8) & 0x7F),
                 static_cast<unsigned char>(code & 0x7F), 0, 0},
                2,
                0,
                JISX0208_1983};
  return ch;
}

const char *mode_name(skk_im *s, int mode) { return mode == kAscii ? "SKK" : s->mode_names[mode]; }
const char *mode_name(skk_im *s) { return mode_name(s, s->mode); }

// Typed text: nothing happens once the store holds kTyped characters.
void append_typed(skk_im *s, ef_char ch) {
  s->last_dropped = s->preedit_len >= kTyped;
  if (!s->last_dropped) s->preedit[s->preedit_len++] = ch;
}

// Text the engine adds after a dictionary result.
void append_more(skk_im *s, ef_char ch) {
  if (s->preedit_len < kStore) s->preedit[s->preedit_len++] = ch;
}

void romaji_append(void *ctx, unsigned int code) {
  append_typed(static_cast<skk_im *>(ctx), code_char(code));
}

// Takes back the shown pending letter, unless a full store never took it.
void romaji_remove_last(void *ctx) {
  skk_im *s = static_cast<skk_im *>(ctx);
  // With 64 characters held, a typed k is dropped and the flag set. The following a then asks for
  // the k to be taken back, and without the flag an older kana would vanish in its place.
  if (s->last_dropped) {
    s->last_dropped = false;
  } else if (s->preedit_len > 0) {
    s->preedit_len--;
  }
}

int romaji(skk_im *s, int key) {
  im_romaji_target t = {romaji_append, romaji_remove_last, s, s->mode == kKatakana};
  return im_romaji_step(&t, &s->pending, key);
}

// Paints the preedit (behind the registration prompt while registering),
// then shows `status`: null leaves the window, "" closes it.
void update(skk_im *s, const char *status = nullptr, const char *annotation = nullptr) {
  ef_char text[kStore + 1 + kRegistration + kStore];
  unsigned int n = 0;
  if (s->registering) {
    memcpy(text, s->saved, s->saved_len * sizeof(ef_char));
    n = s->saved_len;
    text[n++] = ascii_char(':');
    memcpy(text + n, s->reg, s->reg_len * sizeof(ef_char));
    n += s->reg_len;
  }
  unsigned int prefix = n;
  memcpy(text + n, s->preedit, s->preedit_len * sizeof(ef_char));
  n += s->preedit_len;
  imcommon::im_preedit_text p;
  p.chars = text;
  p.count = n;
  if (s->phase != 0) {
    p.highlight_begin = prefix;
    p.highlight_end = n;
  }
  p.cursor = n;
  p.segment_start = 0;
  p.annotation = annotation;
  imcommon::im_paint_preedit(&s->im, syms(), s->term_encoding, p);
  if (status) {
    imcommon::im_status_set_text(&s->im, syms(), s->term_parser,
                                 reinterpret_cast<const unsigned char *>(status),
                                 imcommon::im_status_spot::preedit_segment);
  }
}

unsigned int g_unsendable;

// Called by the converter for a character the terminal encoding lacks. Returning 0 bytes leaves it
// out while the rest goes on. The count is a global because the callback is given no instance.
size_t count_unsendable(ef_conv *, unsigned char *, size_t, int *is_full, const ef_char *) {
  g_unsendable++;
  *is_full = 0;
  return 0;
}

// The parser reads the preedit in place, not from a copy, and there is just one such parser, so
// the store must stay unchanged until the loop ends; callers reset it afterwards. Long text leaves
// in pieces of at most 256 bytes.
void commit(skk_im *s) {
  ef_parser *p = ef_str_parser_init(s->preedit, s->preedit_len);
  s->term_conv->init(s->term_conv);
  s->term_conv->illegal_char = count_unsendable;
  g_unsendable = 0;
  unsigned char piece[256];
  for (;;) {
    size_t n = s->term_conv->convert(s->term_conv, piece, sizeof(piece), p);
    if (n == 0) break;
    s->im.listener->commit_bytes(s->im.listener->self, piece, n);
  }
  if (g_unsendable) {
    bl_warn_printf("Not sent: %u character(s) with no form in the terminal encoding.\n",
                   g_unsendable);
  }
}

void reset(skk_im *s) {
  // ASCII with a phase set is an abbreviation, which ends with its text and returns to hiragana;
  // plain ASCII mode has phase 0 and survives. The test must come before phase is cleared.
  if (s->phase != 0 && s->mode == kAscii) s->mode = kHiragana;
  im_romaji_reset(&s->pending);
  s->preedit_len = 0;
  s->phase = 0;
  s->okuri = 0;
  dict_candidate_finish(&s->cand);
}

// The okurigana kana back in place of the dictionary form's letter.
void restore_okuri_cells(skk_im *s) {
  if (!s->okuri) return;
  // With the cell る, おくr becomes おくる. In phase 4 the second cell is added as well, so いt becomes
  // いった.
  if (s->preedit_len > 0) s->preedit[s->preedit_len - 1] = s->okuri_cells[0];
  if (s->phase == 4) append_more(s, s->okuri_cells[1]);
}

void cancel_conversion(skk_im *s) {
  s->preedit_len = dict_candidate_reset_and_finish(s->preedit, &s->cand);
  restore_okuri_cells(s);
}

// Expects the preedit to hold the reading as typed, not a candidate. Phase, okuri and mode are
// saved before reset wipes them, and the new word is then typed into an empty preedit.
void start_registration(skk_im *s) {
  memcpy(s->saved, s->preedit, s->preedit_len * sizeof(ef_char));
  s->saved_len = s->preedit_len;
  if (s->okuri) {
    // Rebuilds the dictionary form: いった in phase 4 loses its last cell and っ becomes t, giving いt;
    // おくる becomes おくr.
    if (s->phase == 4 && s->saved_len > 0) s->saved_len--;
    if (s->saved_len > 0) s->saved[s->saved_len - 1] = ascii_char('a' + s->okuri);
  }
  s->saved_phase = s->phase;
  s->saved_okuri = s->okuri;
  s->saved_mode = s->mode;
  dict_candidate_finish(&s->cand);
  s->reg_len = 0;
  s->registering = true;
  reset(s);
  s->phase = 0;
}

// Returns to the reading that opened the registration. okuri and phase must be set before
// restore_okuri_cells, which reads both. The typed word is dropped here, so fix stores it first.
void end_registration(skk_im *s) {
  memcpy(s->preedit, s->saved, s->saved_len * sizeof(ef_char));
  s->preedit_len = s->saved_len;
  s->reg_len = 0;
  s->saved_len = 0;
  s->registering = false;
  im_romaji_reset(&s->pending);
  s->okuri = s->saved_okuri;
  s->mode = s->saved_mode;
  s->phase = s->saved_phase;
  restore_okuri_cells(s);
}

// Step 0 looks the reading up; other values move that many candidates through the open set. On
// success the store holds the candidate and its okurigana. Otherwise it holds the reading again
// and a registration opens, unless one is already running, since they do not nest.
void conversion_step(skk_im *s, int step) {
  if (s->preedit_len == 0) return;
  if (s->okuri) {
    // The cells are read off the end of the text at each step, which works for a reading and a
    // shown candidate alike: 送る yields る and is passed on as 送r.
    if (s->phase == 4 && s->preedit_len > 1) s->okuri_cells[1] = s->preedit[--s->preedit_len];
    s->okuri_cells[0] = s->preedit[s->preedit_len - 1];
    s->preedit[s->preedit_len - 1] = ascii_char('a' + s->okuri);
  }
  s->preedit_len = dict_candidate(s->preedit, s->preedit_len, &s->cand, step);
  if (s->cand) {
    if (s->okuri) {
      append_more(s, s->okuri_cells[0]);
      if (s->phase == 4) append_more(s, s->okuri_cells[1]);
    }
    if (s->pending.pending) append_more(s, ascii_char(s->pending.shown));
  } else {
    // No candidate: the reading is shown as typed again (a registration
    // takes its dictionary form from there).
    restore_okuri_cells(s);
    if (!s->registering) start_registration(s);
  }
}

// Enter and every key that commits: 0 when it did something, 1 when there
// was nothing to fix.
int fix(skk_im *s) {
  if (s->preedit_len > 0) {
    // Learning must come first, since reset closes the set.
    if (s->cand) dict_candidate_add_to_local(s->cand);
    if (!s->registering) {
      imcommon::im_clear_preedit(&s->im);
      imcommon::im_status_set_text(&s->im, syms(), s->term_parser,
                                   reinterpret_cast<const unsigned char *>(mode_name(s)),
                                   imcommon::im_status_spot::preedit_segment);
      commit(s);
      reset(s);
    } else {
      for (unsigned int i = 0; i < s->preedit_len && s->reg_len < kRegistration; i++) {
        s->reg[s->reg_len++] = s->preedit[i];
      }
      reset(s);
      update(s, mode_name(s));
    }
    dict_candidate_finish(&s->cand);
    return 0;
  }
  if (!s->registering) return 1;
  if (s->reg_len > 0) {
    // The word is stored first so that the conversion after it can find it; that result is
    // committed together with its okurigana. An empty word stores nothing and leads back to the
    // reading.
    dict_add_new_word_to_local(s->saved, s->saved_len, s->reg, s->reg_len);
    end_registration(s);
    conversion_step(s, 0);
    commit(s);
    reset(s);
  } else {
    end_registration(s);
  }
  return 0;
}

int toggle_mode(ui_im *im) {
  skk_im *s = of(im);
  s->on = !s->on;
  if (s->on) {
    s->mode = kHiragana;
    imcommon::im_clear_preedit(im);
    update(s, mode_name(s));
  } else {
    reset(s);
    imcommon::im_clear_preedit(im);
    imcommon::im_status_close(im);
  }
  return 1;
}

bool is_modifier(uint32_t sym) {
  return sym == UI_IM_KEY_SHIFT || sym == UI_IM_KEY_CONTROL || sym == UI_IM_KEY_RSHIFT ||
         sym == UI_IM_KEY_RCONTROL;
}

// Space and the arrows on a reading or a conversion.
int candidates_key(skk_im *s, unsigned char k, uint32_t sym) {
  if (!s->cand) {
    if (k != ' ') return 1;
    // Read beforehand, because opening a registration turns an abbreviation back to hiragana, and
    // the new mode name has to be shown then.
    int mode = s->mode;
    conversion_step(s, 0);
    const char *status = mode == kAscii && s->phase == 0 && s->registering ? mode_name(s) : nullptr;
    if (!s->cand) {
      update(s, status);
      return 0;
    }
  } else {
    // A page holds five candidates, counted from index 0. The list is wanted when the step changes
    // the page: Left from index 5 goes to 4, Space from 4 goes to 5, and Up or Down moves a whole
    // page.
    bool may_list = s->im.candidate_window == nullptr;
    bool list = false;
    int i, n, step;
    dict_candidate_get_state(s->cand, &i, &n);
    if (sym == UI_IM_KEY_LEFT) {
      step = -1;
      list = i % 5 == 0;
    } else if (sym == UI_IM_KEY_UP) {
      step = -5;
      list = true;
    } else if (sym == UI_IM_KEY_DOWN) {
      step = 5;
      list = true;
    } else if (i == n - 1) {
      // Going past the last candidate opens a registration. cancel_conversion must run first, as
      // start_registration copies the preedit and needs the reading there. Inside a registration
      // the step goes round to the first candidate instead.
      if (!s->registering) {
        cancel_conversion(s);
        start_registration(s);
        update(s, mode_name(s));
        return 0;
      }
      step = 1;
      list = true;
    } else {
      step = 1;
      list = i % 5 == 4;
    }
    conversion_step(s, step);
    if (!s->cand) {
      update(s);
      return 0;
    }
    if (list && may_list) {
      char page[1024];
      dict_candidate_get_list(s->cand, page, sizeof(page), s->term_conv);
      int cur, count;
      dict_candidate_get_state(s->cand, &cur, &count);
      char counter[32];
      snprintf(counter, sizeof(counter), " [%d/%d]", cur + 1, count);
      update(s, page, counter);
      return 0;
    }
  }
  int cur, count;
  dict_candidate_get_state(s->cand, &cur, &count);
  char counter[32];
  snprintf(counter, sizeof(counter), " [%d/%d]", cur + 1, count);
  update(s, nullptr, counter);
  return 0;
}

// Returns 0 for a key it used and 1 for one it leaves to the caller. A null event counts as no
// modifier held.
int handle_key(ui_im *im, unsigned char k, uint32_t key_sym, ui_im_key_event *event) {
  skk_im *s = of(im);
  uint32_t sym = UI_IM_KEY_SYM(key_sym);
  uint32_t mods = event ? event->state : 0;
  bool shift = mods & UI_IM_SHIFT_MASK;
  bool control = mods & UI_IM_CONTROL_MASK;

  // 1-2: completion of the reading.
  if (s->preedit_len > 0 && !s->cand && (sym == UI_IM_KEY_TAB || sym == UI_IM_KEY_BACKTAB)) {
    int step = sym == UI_IM_KEY_BACKTAB || shift ? -1 : 1;
    s->preedit_len = dict_completion(s->preedit, s->preedit_len, &s->comp, step);
    update(s);
    return 0;
  }
  // Control-G undoes an open completion. A modifier alone must not close it, or pressing Control
  // would end it before the G arrives. Other keys accept the completed text and are then handled
  // as usual.
  if (s->comp) {
    if (control && k == 7) {
      s->preedit_len = dict_completion_reset_and_finish(s->preedit, &s->comp);
      update(s);
      return 0;
    }
    if (is_modifier(sym)) return 0;
    dict_completion_finish(&s->comp);
  }
  // 3-4: on and off.
  if (k == ' ' && shift) {
    fix(s);
    toggle_mode(im);
    if (s->on) update(s);
    return 0;
  }
  if (!s->on) return 1;
  // 5: ASCII and full-width modes.
  if (k == 'l' && s->mode != kAscii) {
    // fix is skipped during a registration, which it would end if the preedit were empty.
    if (!s->registering) fix(s);
    s->mode = kAscii;
    update(s, mode_name(s));
    return 0;
  }
  if (k == 'L' && s->mode != kFullWidth) {
    if (!s->registering) fix(s);
    s->mode = kFullWidth;
    update(s, mode_name(s));
    return 0;
  }
  // 6: Enter.
  if (k == '\r' || k == '\n') {
    if (control && k == '\n') {
      if (!(s->registering && s->preedit_len == 0)) fix(s);
      if (s->mode == kFullWidth || s->mode == kAscii) {
        s->mode = kHiragana;
        update(s, mode_name(s));
      } else {
        update(s);
      }
      return 0;
    }
    // Taken before fix, whose reset clears the phase and turns the mode back to hiragana.
    bool abbrev = s->mode == kAscii && s->phase != 0;
    int r = fix(s);
    update(s, abbrev ? mode_name(s) : nullptr);
    return r;
  }
  // 7: Backspace and Delete.
  if (sym == UI_IM_KEY_BACKSPACE || sym == UI_IM_KEY_DELETE || k == 8) {
    if (s->preedit_len == 0) {
      if (!s->registering) {
        update(s);
        return 1;
      }
      if (s->reg_len > 0) s->reg_len--;
      update(s);
      return 0;
    }
    if (s->cand) {
      cancel_conversion(s);
      update(s, mode_name(s));
      return 0;
    }
    // The deleted cell may be the pending letter or the okurigana, so what is left becomes a plain
    // reading: おくr turns into おく in phase 1, ready for a new okurigana mark.
    im_romaji_reset(&s->pending);
    s->okuri = 0;
    s->phase = 1;
    if (s->preedit_len == 1) {
      reset(s);
    } else {
      s->preedit_len--;
    }
    update(s);
    return 0;
  }
  // 8: Control-G cancels.
  if (control && k == 7) {
    // Steps back one level: from a candidate to its reading, with the okurigana now ordinary kana;
    // from an empty registration to the reading that opened it; otherwise to an empty preedit.
    if (s->cand) {
      cancel_conversion(s);
      im_romaji_reset(&s->pending);
      s->okuri = 0;
      s->phase = 1;
    } else if (s->registering && s->preedit_len == 0) {
      end_registration(s);
    } else {
      reset(s);
    }
    update(s, mode_name(s));
    return 0;
  }
  // 9-10: Space, arrows and keys without a character.
  if (k == 0 || k == ' ') {
    if (s->phase == 0) {
      if (!s->registering) {
        update(s);
        return 1;
      }
      if (k == ' ') {
        append_typed(s, ascii_char(' '));
        fix(s);
      }
      update(s);
      return 0;
    }
    if (k == ' ' || (sym >= UI_IM_KEY_LEFT && sym <= UI_IM_KEY_DOWN))
      return candidates_key(s, k, sym);
    update(s);
    return s->registering ? 0 : 1;
  }
  // 11: other control characters.
  if (k < 0x20) {
    update(s);
    return 1;
  }
  // 12: katakana toggle and abbreviations.
  if (k == 'q' && s->mode != kAscii) {
    s->mode = s->mode == kHiragana ? kKatakana : kHiragana;
    update(s, mode_name(s));
    return 0;
  }
  if (k == '/' && s->phase == 0 && s->mode != kAscii) {
    // Phase 1 together with ASCII marks an abbreviation: its letters gather until Space looks them
    // up, while in phase 0 they are committed one by one.
    s->phase = 1;
    s->mode = kAscii;
    update(s, mode_name(s));
    return 0;
  }
  // 13: typing on a shown candidate commits it first.
  const char *status = nullptr;
  if (k < 0x7F && s->cand && s->pending.pending == 0) {
    bool abbrev = s->mode == kAscii && s->phase != 0;
    fix(s);
    if (abbrev) status = mode_name(s);
  }
  // 14: ASCII.
  if (s->mode == kAscii) {
    append_typed(s, ascii_char(k));
    if (s->phase == 0) fix(s);
    update(s, status);
    return 0;
  }
  // 15: full-width alphanumeric.
  if (s->mode == kFullWidth) {
    if (isalnum(k)) {
      // For A this gives 0xA3C1: row 3 of JIS X 0208 holds the full-width digits and letters at
      // their ASCII positions.
      append_typed(s, code_char(0xA300u | (k | 0x80u)));
    } else {
      romaji(s, k);
    }
    fix(s);
    update(s, status);
    return 0;
  }
  // 16: kana.
  if (shift && isalpha(k)) {
    k = static_cast<unsigned char>(tolower(k));
    // On an empty preedit an uppercase letter opens a reading. Later it marks the okurigana,
    // provided a phase is open and no syllable is half typed.
    if (s->preedit_len == 0) {
      s->phase = 1;
    } else if (s->phase != 0 && s->pending.pending == 0) {
      s->phase = 2;
    }
  }
  if (!romaji(s, k)) {
    update(s, status);
    return 1;
  }
  if (s->phase <= 1) {
    if (s->phase == 0 && s->pending.pending == 0) fix(s);
  } else if (s->pending.pending) {
    // The same consonant again is a doubled one, so the first okurigana cell is finished and the
    // coming vowel leads to phase 4. A different letter becomes the okurigana consonant.
    if (s->pending.pending == s->okuri) {
      s->phase++;
    } else {
      s->okuri = s->pending.pending;
    }
  } else {
    // A marked vowel is complete at once and never pending, so its letter is taken here: KangaE
    // gives 4. For a the value would be 0, which means none, so that reading is looked up without
    // a letter.
    if (!s->okuri && strchr("eiou", k)) s->okuri = k - 'a';
    s->phase++;
    conversion_step(s, 0);
  }
  update(s, status);
  return 0;
}

int is_on(ui_im *im) { return of(im)->on; }

void focus_in(ui_im *im) { imcommon::im_candidate_show(im, true); }
void focus_out(ui_im *im) { imcommon::im_candidate_show(im, false); }

void release(skk_im *s) {
  if (s->term_parser) s->term_parser->destroy(s->term_parser);
  if (s->term_conv) s->term_conv->destroy(s->term_conv);
  for (char *name : s->mode_names) free(name);
  dict_completion_finish(&s->comp);
  dict_candidate_finish(&s->cand);
  free(s);
}

int delete_im(ui_im *im) {
  release(of(im));
  unsigned int left = g_module.instance_removed();
  // The instances share the dictionaries, so the last one to go saves and releases them.
  if (left == 0) dict_final();
  return static_cast<int>(left);
}

// A mode name in the terminal encoding, converted with its NUL.
char *converted_name(const ui_im_export_syms *t, skk_im *s, const unsigned char *euc) {
  // An EUC-JP terminal needs no conversion, and without a parser the EUC-JP bytes serve as they
  // are.
  ef_parser *p =
      s->term_encoding != UI_IM_ENCODING_EUCJP ? t->host_parser_new(UI_IM_ENCODING_EUCJP) : nullptr;
  if (!p) return strdup(reinterpret_cast<const char *>(euc));
  p->init(p);
  p->set_input(p, euc, strlen(reinterpret_cast<const char *>(euc)) + 1);
  unsigned char out[32];
  s->term_conv->init(s->term_conv);
  size_t n = s->term_conv->convert(s->term_conv, out, sizeof(out) - 1, p);
  out[n] = '\0';
  p->destroy(p);
  return strdup(reinterpret_cast<const char *>(out));
}

}  // namespace

extern "C" {

UI_IM_EXPORT im_info *ime_skk_get_info(const char *, const char *) {
  return imcommon::im_info_new("skk", "Skk", 0, nullptr, nullptr);
}

UI_IM_EXPORT ui_im *ime_skk_new(uint64_t magic, int term_encoding, ui_im_export_syms *table,
                                const char *engine) {
  if (!imcommon::im_api_is_compatible(magic)) return nullptr;
  ui_im_export_syms *t = g_module.begin(table);
  if (!t) return nullptr;
  if (g_module.is_first()) skk::dict_set_codec_makers(t->host_parser_new, t->host_conv_new);
  auto *s = static_cast<skk_im *>(calloc(1, sizeof(skk_im)));
  if (!s) return nullptr;
  if (engine) dict_set_global(engine);
  s->term_encoding = term_encoding;
  s->term_conv = t->host_conv_new(term_encoding);
  s->term_parser = t->host_parser_new(term_encoding);
  bool ok = s->term_conv && s->term_parser;
  for (int i = 0; ok && i < 3; i++)
    ok = (s->mode_names[i] = converted_name(t, s, kModeNames[i])) != nullptr;
  if (!ok) {
    release(s);
    // This instance is not counted yet, so it is undone by hand; the shared dictionaries are
    // closed only if no other instance uses them.
    if (g_module.is_first()) dict_final();
    return nullptr;
  }
  s->im.delete_im = delete_im;
  s->im.handle_key = handle_key;
  s->im.toggle_mode = toggle_mode;
  s->im.is_on = is_on;
  s->im.focus_in = focus_in;
  s->im.focus_out = focus_out;
  g_module.instance_added();
  return &s->im;
}

}  // extern "C"
