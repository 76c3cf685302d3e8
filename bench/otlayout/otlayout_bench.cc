// Shapes 100,000 short runs (Latin words with DejaVu Sans, Devanagari
// syllables with Lohit Devanagari) through otlayout_convert_text_to_glyphs in
// count and full mode, and the same runs through a bare hb_shape loop in the
// same process; prints the time per run, the ratio to the bare loop and the
// heap allocations per call.

#include <dlfcn.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "otlayout.h"

// Every heap allocation of the process passes through here while counting.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
namespace {
// Plain statics, zero before any constructor runs, so the hooks below work even for allocations
// made before main. They are not atomic: the counts assume that one thread allocates while
// counting is on.
bool counting;
uint64_t allocations;
}  // namespace
// A malloc defined in the executable takes precedence over the C library's for shared libraries
// too, which is how allocations inside HarfBuzz and the module get counted. Forwarding to the
// __libc_ name avoids calling itself. free needs no hook, since the blocks still come from glibc's
// own heap.
extern "C" void *malloc(size_t size) {
  if (counting) allocations++;
  return __libc_malloc(size);
}
extern "C" void *calloc(size_t n, size_t size) {
  if (counting) allocations++;
  return __libc_calloc(n, size);
}
// Counts one per call, even when the block is resized in place.
extern "C" void *realloc(void *p, size_t size) {
  if (counting) allocations++;
  return __libc_realloc(p, size);
}

namespace {

constexpr const char *kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kDevaFont = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
constexpr const char *kFeatures = "liga,clig,dlig,hlig,rlig";
constexpr uint32_t kPixelSize = 16;
constexpr int kRuns = 100000;

// deva doubles as an array index in main: false picks the Latin font at 0, true the Devanagari
// font at 1.
struct run {
  bool deva;
  std::vector<uint32_t> codes;
};

// Returns an empty vector when the file cannot be opened, which main reports as a missing font.
std::vector<uint8_t> read_file(const char *path) {
  std::vector<uint8_t> bytes;
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) return bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(fp);
  return bytes;
}

// Even runs are Latin and odd ones Devanagari, half of each. The seed is fixed, so the texts are
// the same in every execution.
std::vector<run> make_runs() {
  static const char *const words[] = {
      "office", "the",       "fine", "flow",  "waffle", "terminal", "shaping", "glyph",
      "fit",    "ruffle",    "of",   "a",     "layout", "baffled",  "font",    "cell",
      "row",    "efficient", "line", "affix", "first",  "quick",    "brown",   "fox"};
  // Consonants, vowel signs and the virama of Devanagari.
  static const uint32_t consonants[] = {0x915, 0x916, 0x917, 0x91C, 0x924, 0x926,
                                        0x928, 0x92A, 0x92C, 0x92E, 0x930, 0x932,
                                        0x935, 0x936, 0x937, 0x938, 0x939};
  static const uint32_t vowel_signs[] = {0x93E, 0x93F, 0x940, 0x941, 0x942,
                                         0x947, 0x948, 0x94B, 0x94C, 0x902};
  std::vector<run> runs;
  runs.reserve(kRuns);
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t n) {
    // Linear congruential step with unsigned wrap-around. The result is taken from the upper bits
    // because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int i = 0; i < kRuns; i++) {
    run r;
    r.deva = i % 2 == 1;
    if (!r.deva) {
      for (const char *p = words[next(sizeof(words) / sizeof(words[0]))]; *p; p++) {
        r.codes.push_back(uint8_t(*p));
      }
      if (next(8) == 0) r.codes.push_back(0x301);  // a combining acute now and then
    } else {
      int syllables = 1 + int(next(3));
      for (int s = 0; s < syllables; s++) {
        // The bounds 17 and 10 here are the lengths of the two tables and must change with them. A
        // syllable has at most four codes (consonant, virama, consonant, sign), so three syllables
        // make a run of at most 12.
        r.codes.push_back(consonants[next(17)]);
        if (next(3) == 0) {  // conjunct
          r.codes.push_back(0x94D);
          r.codes.push_back(consonants[next(17)]);
        }
        if (next(4) != 0) r.codes.push_back(vowel_signs[next(10)]);
      }
    }
    runs.push_back(std::move(r));
  }
  return runs;
}

struct result {
  double ns_per_run;
  double allocations_per_run;
  uint64_t checksum;
};

// Times shape_one over all runs, three times after an untimed pass. The time is that of the
// fastest pass, while the allocation count is that of the last one, when buffers and caches have
// had the longest to settle. shape_one returns a number derived from its output, which is summed
// into the checksum.
template <typename F>
result measure(const std::vector<run> &runs, F shape_one) {
  uint64_t checksum = 0;
  for (const run &r : runs) checksum += shape_one(r);  // warm caches and plans
  double best = 1e300;
  uint64_t allocs = 0;
  for (int pass = 0; pass < 3; pass++) {
    checksum = 0;
    allocations = 0;
    // Counting is on only around the loop, so allocations made by the setup or by printing stay
    // out of the figure.
    counting = true;
    auto start = std::chrono::steady_clock::now();
    for (const run &r : runs) checksum += shape_one(r);
    auto end = std::chrono::steady_clock::now();
    counting = false;
    allocs = allocations;
    best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count());
  }
  // A best pass of 50,000,000 ns over 100,000 runs gives 500 ns per run.
  return {best / double(runs.size()), double(allocs) / double(runs.size()), checksum};
}

// The bare HarfBuzz peer: one font per file over FreeType, one reused
// buffer, the features parsed once.
struct bare_font {
  FT_Face face = nullptr;
  hb_font_t *font = nullptr;
};

}  // namespace

int main() {
  // RTLD_NOW resolves the module's functions at load time, so no lazy binding falls into the timed
  // calls.
  void *module = dlopen(OTLAYOUT_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    fprintf(stderr, "cannot load %s: %s\n", OTLAYOUT_MODULE, dlerror());
    return 1;
  }
  auto ot_open = reinterpret_cast<otlayout_open_func_t>(dlsym(module, "otlayout_open"));
  auto ot_close = reinterpret_cast<otlayout_close_func_t>(dlsym(module, "otlayout_close"));
  auto ot_convert = reinterpret_cast<otlayout_convert_text_to_glyphs_func_t>(
      dlsym(module, "otlayout_convert_text_to_glyphs"));

  std::vector<uint8_t> latin_bytes = read_file(kLatinFont);
  std::vector<uint8_t> deva_bytes = read_file(kDevaFont);
  if (latin_bytes.empty() || deva_bytes.empty()) {
    fprintf(stderr, "fonts missing: %s, %s\n", kLatinFont, kDevaFont);
    return 1;
  }
  // Gives the module a block of its own, separate from the vectors that the FreeType faces read.
  auto open_copy = [&](const std::vector<uint8_t> &bytes) {
    void *block = malloc(bytes.size());
    memcpy(block, bytes.data(), bytes.size());
    return ot_open(block, uint32_t(bytes.size()));
  };
  void *ot_fonts[2] = {open_copy(latin_bytes), open_copy(deva_bytes)};
  if (ot_fonts[0] == nullptr || ot_fonts[1] == nullptr) {
    fprintf(stderr, "otlayout_open failed\n");
    return 1;
  }

  FT_Library library;
  FT_Init_FreeType(&library);
  bare_font bare[2];
  const std::vector<uint8_t> *bytes[2] = {&latin_bytes, &deva_bytes};
  for (int i = 0; i < 2; i++) {
    // FreeType does not copy the memory of such a face, so latin_bytes and deva_bytes must stay
    // alive and unchanged until FT_Done_Face.
    FT_New_Memory_Face(library, bytes[i]->data(), FT_Long(bytes[i]->size()), 0, &bare[i].face);
    FT_Set_Pixel_Sizes(bare[i].face, kPixelSize, kPixelSize);
    bare[i].font = hb_ft_font_create(bare[i].face, nullptr);
    // HarfBuzz positions come out in 1/64 pixel: 16 px gives a scale of 1024.
    hb_font_set_scale(bare[i].font, kPixelSize * 64, kPixelSize * 64);
  }
  std::vector<hb_feature_t> features;
  // Splits the list at commas: for "liga,clig" the first step has len 4 and moves p by 5, past the
  // comma. The last name has no comma, so p stops on the terminator and the loop ends.
  for (const char *p = kFeatures; *p;) {
    const char *comma = strchr(p, ',');
    int len = comma ? int(comma - p) : int(strlen(p));
    hb_feature_t f;
    if (hb_feature_from_string(p, len, &f)) features.push_back(f);
    p += len + (comma ? 1 : 0);
  }
  hb_buffer_t *buffer = hb_buffer_create();

  // The counter must see HarfBuzz's allocations, or its zeros mean nothing.
  allocations = 0;
  counting = true;
  // Creating a buffer has to allocate, so a count of zero here means that HarfBuzz's calls bypass
  // the hooks.
  hb_buffer_destroy(hb_buffer_create());
  counting = false;
  if (allocations == 0) {
    fprintf(stderr, "the allocation counter does not see HarfBuzz\n");
    return 1;
  }

  std::vector<run> runs = make_runs();
  // Shared by all calls, so the harness itself allocates nothing while counting. 256 entries leave
  // ample room for runs of at most 12 codes.
  uint32_t shaped[256];
  int8_t offsets[256];
  uint8_t widths[256];
  uint32_t cmapped[256];

  result bare_result = measure(runs, [&](const run &r) -> uint64_t {
    // The reset also clears script, direction and language, so all three are set again for each
    // run.
    hb_buffer_reset(buffer);
    hb_buffer_add_utf32(buffer, r.codes.data(), int(r.codes.size()), 0, int(r.codes.size()));
    hb_script_t script = r.deva ? HB_SCRIPT_DEVANAGARI : HB_SCRIPT_LATIN;
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_direction(buffer, hb_script_get_horizontal_direction(script));
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_shape(bare[r.deva].font, buffer, features.data(), unsigned(features.size()));
    unsigned int n;
    hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
    hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    uint64_t sum = n;
    // The cast makes a negative advance wrap in a defined way before it is added.
    for (unsigned int i = 0; i < n; i++) sum += info[i].codepoint + uint32_t(pos[i].x_advance);
    return sum;
  });
  result count_result = measure(runs, [&](const run &r) -> uint64_t {
    uint32_t len = uint32_t(r.codes.size());
    memcpy(cmapped, r.codes.data(), len * sizeof(uint32_t));
    // The code array goes in as the already mapped input and the source text is null; the full
    // mode below passes them the other way round.
    return ot_convert(ot_fonts[r.deva], shaped, 256, offsets, widths, cmapped, nullptr, len, "latn",
                      kFeatures, kPixelSize);
  });
  result full_result = measure(runs, [&](const run &r) -> uint64_t {
    uint32_t n = ot_convert(ot_fonts[r.deva], shaped, 256, offsets, widths, nullptr, r.codes.data(),
                            uint32_t(r.codes.size()), "latn", kFeatures, kPixelSize);
    uint64_t sum = n;
    // The returned count bounds the reads: only the first n entries of shaped and widths belong to
    // this run.
    for (uint32_t i = 0; i < n; i++) sum += shaped[i] + widths[i];
    return sum;
  });

  printf("otlayout: %d short runs (Latin words, Devanagari syllables), %u px\n", kRuns, kPixelSize);
  printf("  %-32s %8.0f ns/run  %.3f allocations/run\n", "bare hb_shape loop",
         bare_result.ns_per_run, bare_result.allocations_per_run);
  printf("  %-32s %8.0f ns/run  %.3f allocations/run  ratio %.3f\n", "otlayout count mode",
         count_result.ns_per_run, count_result.allocations_per_run,
         count_result.ns_per_run / bare_result.ns_per_run);
  printf("  %-32s %8.0f ns/run  %.3f allocations/run  ratio %.3f\n", "otlayout full mode",
         full_result.ns_per_run, full_result.allocations_per_run,
         full_result.ns_per_run / bare_result.ns_per_run);
  // The target is only printed; the exit status does not depend on the ratios.
  printf("  target: ratio within 1.2 of the bare loop, no allocation per call\n");

  hb_buffer_destroy(buffer);
  // The order matters: hb_ft_font_create with a null destroy callback leaves the face to the
  // caller, so the font goes first, then its face, and the library last.
  for (bare_font &b : bare) {
    hb_font_destroy(b.font);
    FT_Done_Face(b.face);
  }
  FT_Done_FreeType(library);
  ot_close(ot_fonts[0]);
  ot_close(ot_fonts[1]);
  return 0;
}
