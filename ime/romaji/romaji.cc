// The romaji-to-kana step: a pending consonant row plus one key gives kana.
#include "romaji.h"

#include <array>

namespace quillon_romaji {
namespace {

// Hiragana are written as Unicode in the tables and turned into EUC-JP codes
// on output: U+3041..U+3093 are JIS X 0208 row 4, cells 1..83 in order.
constexpr unsigned euc_of(char16_t hira) { return 0xA4A1u + (hira - u'ぁ'); }

constexpr int row_of(char letter) { return letter - 'a'; }

constexpr int kRowNone = 0;
constexpr int kRowSmallY = IM_ROMAJI_ROW_SMALL_Y;
constexpr int kRowChSh = IM_ROMAJI_ROW_CH_SH;
constexpr int kRowSmall = IM_ROMAJI_ROW_SMALL;
static_assert(kRowSmall == row_of('x'));

using Row = std::array<char16_t, 5>;  // a i u e o; 0 where there is no kana

constexpr std::array<Row, 26> make_table() {
  std::array<Row, 26> t{};
  t[kRowNone] = {u'あ', u'い', u'う', u'え', u'お'};
  t[row_of('b')] = {u'ば', u'び', u'ぶ', u'べ', u'ぼ'};
  t[row_of('c')] = t[row_of('k')] = {u'か', u'き', u'く', u'け', u'こ'};
  t[row_of('d')] = {u'だ', u'ぢ', u'づ', u'で', u'ど'};
  t[row_of('f')] = {0, 0, u'ふ', 0, 0};
  t[row_of('g')] = {u'が', u'ぎ', u'ぐ', u'げ', u'ご'};
  t[row_of('h')] = {u'は', u'ひ', u'ふ', u'へ', u'ほ'};
  t[row_of('j')] = {0, u'じ', 0, 0, 0};
  t[row_of('l')] = t[row_of('x')] = {u'ぁ', u'ぃ', u'ぅ', u'ぇ', u'ぉ'};
  t[row_of('m')] = {u'ま', u'み', u'む', u'め', u'も'};
  t[row_of('n')] = {u'な', u'に', u'ぬ', u'ね', u'の'};
  t[row_of('p')] = {u'ぱ', u'ぴ', u'ぷ', u'ぺ', u'ぽ'};
  t[row_of('r')] = {u'ら', u'り', u'る', u'れ', u'ろ'};
  t[row_of('s')] = {u'さ', u'し', u'す', u'せ', u'そ'};
  t[row_of('t')] = {u'た', u'ち', u'つ', u'て', u'と'};
  t[row_of('w')] = {u'わ', u'ゐ', 0, u'ゑ', u'を'};
  t[row_of('y')] = {u'や', 0, u'ゆ', 0, u'よ'};
  t[row_of('z')] = {u'ざ', u'じ', u'ず', u'ぜ', u'ぞ'};
  // q and v stay empty. The internal rows reuse the positions of e and i,
  // which never pend because vowels complete at once.
  t[kRowSmallY] = {u'ゃ', u'ぃ', u'ゅ', u'ぇ', u'ょ'};
  t[kRowChSh] = {u'ゃ', 0, u'ゅ', u'ぇ', u'ょ'};  // chi, shi add nothing
  return t;
}
constexpr auto kTable = make_table();

// The kana of a consonant with i, for a following y (kya, sya, cya, ...).
constexpr char16_t i_kana_before_y(int row) {
  switch (row) {
    case row_of('k'):
      return u'き';
    case row_of('g'):
      return u'ぎ';
    case row_of('s'):
      return u'し';
    case row_of('z'):
      return u'じ';
    case row_of('t'):
    case row_of('c'):
      return u'ち';
    case row_of('d'):
      return u'ぢ';
    case row_of('h'):
      return u'ひ';
    case row_of('b'):
      return u'び';
    case row_of('p'):
      return u'ぴ';
    case row_of('m'):
      return u'み';
    case row_of('r'):
      return u'り';
    default:
      return 0;
  }
}

constexpr std::array<unsigned short, 128> make_symbols() {
  std::array<unsigned short, 128> s{};
  s['!'] = 0xA1AA;
  s['"'] = 0xA1C9;
  s['#'] = 0xA1F4;
  s['$'] = 0xA1F0;
  s['%'] = 0xA1F3;
  s['&'] = 0xA1F5;
  s['\''] = 0xA1C7;
  s['('] = 0xA1CA;
  s[')'] = 0xA1CB;
  s['*'] = 0xA1F6;
  s['+'] = 0xA1DC;
  s[','] = 0xA1A4;
  s['-'] = 0xA1BC;
  s['.'] = 0xA1A3;
  s['/'] = 0xA1BF;
  s[':'] = 0xA1A7;
  s[';'] = 0xA1A8;
  s['<'] = 0xA1E3;
  s['='] = 0xA1E1;
  s['>'] = 0xA1E4;
  s['?'] = 0xA1A9;
  s['@'] = 0xA1F7;
  s['['] = 0xA1CE;
  s['\\'] = 0xA1EF;
  s[']'] = 0xA1CF;
  s['^'] = 0xA1B0;
  s['_'] = 0xA1B2;
  s['{'] = 0xA1D0;
  s['|'] = 0xA1C3;
  s['}'] = 0xA1D1;
  s['~'] = 0xA1C1;
  for (int d = 0; d < 10; d++) s['0' + d] = static_cast<unsigned short>(0xA3B0 + d);
  return s;
}
constexpr auto kSymbols = make_symbols();

int vowel_index(int c) {
  switch (c) {
    case 'a':
      return 0;
    case 'i':
      return 1;
    case 'u':
      return 2;
    case 'e':
      return 3;
    case 'o':
      return 4;
    default:
      return -1;
  }
}

struct Step {
  const im_romaji_target *target;
  im_romaji_state *state;

  void code(unsigned c) { target->append(target->ctx, c); }
  void kana(char16_t hira) {
    unsigned c = euc_of(hira);
    if (target->katakana) c += 0x100;
    code(c);
  }
  void pend(int row, int letter) {
    state->pending = row;
    state->shown = letter;
    code(static_cast<unsigned>(letter));
  }
};

}  // namespace
}  // namespace quillon_romaji

extern "C" unsigned int im_romaji_symbol(int key) {
  return key >= 0 && key < 128 ? quillon_romaji::kSymbols[key] : 0;
}

extern "C" void im_romaji_reset(im_romaji_state *state) {
  state->pending = 0;
  state->shown = 0;
}

extern "C" int im_romaji_step(const im_romaji_target *target, im_romaji_state *state, int key) {
  using namespace quillon_romaji;
  int c = key & 0xFF;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  const int p = state->pending;
  const int shown = state->shown;
  Step s{target, state};

  // The shown pending letter is always taken back first.
  if (p != kRowNone) target->remove_last(target->ctx);
  im_romaji_reset(state);

  if (int v = vowel_index(c); v >= 0) {
    int row = p;
    bool produced = false;
    if (p == row_of('f') && c != 'u') {
      s.kana(u'ふ');  // fa -> ふぁ
      row = kRowSmall;
      produced = true;
    } else if (p == row_of('j') && c != 'i') {
      s.kana(u'じ');  // ja -> じゃ
      row = kRowSmallY;
      produced = true;
    } else if (p == kRowChSh && c == 'i') {
      return 1;  // the ち or し already shown is the whole syllable
    }
    if (char16_t k = kTable[row][v]) {
      s.kana(k);
      produced = true;
    }
    return produced ? 1 : 0;
  }

  if (unsigned sym = im_romaji_symbol(c)) {
    if (p != kRowNone) s.code(static_cast<unsigned>(shown));
    s.code(sym);
    return 1;
  }

  const bool letter = c >= 'a' && c <= 'z';
  if (p == row_of('n')) {
    if (c == 'y') {
      s.kana(u'に');
      s.pend(kRowSmallY, 'y');
    } else {
      s.kana(u'ん');
      if (c == 'n') return 1;
      if (letter)
        s.pend(row_of(static_cast<char>(c)), c);
      else
        s.code(static_cast<unsigned>(c));
    }
    return 1;
  }

  // A doubled consonant: っ, and the consonant stays pending.
  if (letter && p != kRowNone && p == row_of(static_cast<char>(c)) && shown == c) {
    s.kana(u'っ');
    s.pend(p, c);
    return 1;
  }

  if (c == 'y') {
    if (char16_t k = p != kRowNone ? i_kana_before_y(p) : 0) {
      s.kana(k);
      s.pend(kRowSmallY, 'y');
    } else if (p == row_of('x')) {
      s.pend(kRowSmallY, 'y');
    } else {
      if (p != kRowNone) s.code(static_cast<unsigned>(shown));
      s.pend(row_of('y'), 'y');
    }
    return 1;
  }

  if (c == 'h' && (p == row_of('c') || p == row_of('s') || p == row_of('d'))) {
    if (p == row_of('d')) {
      s.kana(u'で');  // dhi -> でぃ
      s.pend(kRowSmallY, 'h');
    } else {
      s.kana(p == row_of('c') ? u'ち' : u'し');
      s.pend(kRowChSh, 'h');
    }
    return 1;
  }

  if (p != kRowNone) s.code(static_cast<unsigned>(shown));
  if (letter)
    s.pend(row_of(static_cast<char>(c)), c);
  else
    s.code(static_cast<unsigned>(c));
  return 1;
}
