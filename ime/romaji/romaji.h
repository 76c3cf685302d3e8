/* Romaji-to-kana step shared by the Japanese input methods.
 *
 * The step is fed one key character at a time. It writes 16-bit codes into a
 * target that the input method supplies: a code above 255 is a JIS X 0208
 * character as its EUC-JP value (0xA4A2 for the hiragana a), a code up to 255
 * is one ASCII byte (the consonant typed so far, shown as a plain letter, and
 * characters passed through unchanged). ASCII punctuation and digits come out
 * as their full-width forms.
 *
 *   static void append(void *ctx, unsigned code) { ... store code ... }
 *   static void remove_last(void *ctx) { ... drop the last stored code ... }
 *
 *   im_romaji_target target = {append, remove_last, my_store, 0};
 *   im_romaji_state state = {0, 0};           // nothing pending
 *   target.katakana = in_katakana_mode;       // read at every step
 *   if (!im_romaji_step(&target, &state, key))
 *     ... the key produced nothing: report it unhandled ...
 *
 * While a consonant is pending its letter is the last code in the target, and
 * the next step takes it back with remove_last before it appends anything.
 * `state.pending` is 0 when nothing is pending, otherwise the row of the
 * romaji table: (letter - 'a') of a consonant, or one of the internal rows
 * IM_ROMAJI_ROW_SMALL_Y (after a consonant and y), IM_ROMAJI_ROW_CH_SH (after
 * ch or sh) and IM_ROMAJI_ROW_SMALL (the same as x). `state.shown` is the
 * letter displayed for it. Clearing both (im_romaji_reset) forgets the pending
 * consonant; the input method then drops the shown letter itself if it keeps
 * the text.
 */
#ifndef QUILLON_IME_ROMAJI_H
#define QUILLON_IME_ROMAJI_H

#ifdef __cplusplus
extern "C" {
#endif

#define IM_ROMAJI_ROW_SMALL_Y 4
#define IM_ROMAJI_ROW_CH_SH 8
#define IM_ROMAJI_ROW_SMALL 23

typedef struct im_romaji_target {
  /* Appends one code (see above). */
  void (*append)(void *ctx, unsigned int code);
  /* Removes the last code appended: the shown pending letter. */
  void (*remove_last)(void *ctx);
  /* Passed to both operations. */
  void *ctx;
  /* Non-zero: hiragana 0xA4A1..0xA4F3 are appended as the katakana of the
   * same cell (raised by 0x100). */
  int katakana;
} im_romaji_target;

typedef struct im_romaji_state {
  int pending; /* 0, or the pending row */
  int shown;   /* the letter shown for the pending row, 0 when none */
} im_romaji_state;

/* Runs the step for one key character (an uppercase letter counts as its
 * lowercase). Returns 1 when it produced something (appended a character,
 * showed a pending letter or completed a pending row), 0 when not. */
int im_romaji_step(const im_romaji_target *target, im_romaji_state *state, int key);

/* Nothing pending. */
void im_romaji_reset(im_romaji_state *state);

/* The full-width form (EUC-JP code) the step gives for an ASCII symbol or
 * digit, 0 for any other character. */
unsigned int im_romaji_symbol(int key);

#ifdef __cplusplus
}
#endif

#endif
