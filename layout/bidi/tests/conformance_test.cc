// Runs Unicode's BidiCharacterTest.txt through the core's drawing cycle
// (render, visual, logical) with layout_bidi loaded by the core, and
// compares the visual order with the file's.
//
// Only lines whose characters all exist in Unicode 10.0 (the version
// FriBidi 1.0.8 knows, per DerivedAge.txt), that hold one paragraph and no
// box-drawing character are used. Each line's characters are tagged with
// their logical index in the foreground colour, so the visual row tells
// which logical cell went where.
#include <fribidi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "row_helpers.h"

namespace {

// The agreement measured with Debian 12's FriBidi 1.0.8 and unicode-data
// 15.0; the test fails when the plug-in falls below it.
constexpr double kMinAgreementPercent = 99.97;

const char* unicode_dir() {
  const char* d = std::getenv("QUILLON_UNICODE_DIR");
  return d && *d ? d : "/usr/share/unicode";
}

struct age_range {
  uint32_t lo, hi;
};

// Code points assigned in Unicode 10.0 or earlier.
std::vector<age_range> read_ages(const std::string& path) {
  std::vector<age_range> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    auto semi = line.find(';');
    if (semi == std::string::npos) continue;
    std::string range = line.substr(0, semi);
    double age = std::stod(line.substr(semi + 1));
    if (age > 10.0 + 1e-9) continue;
    auto dots = range.find("..");
    uint32_t lo = std::stoul(range.substr(0, dots), nullptr, 16);
    uint32_t hi = dots == std::string::npos ? lo : std::stoul(range.substr(dots + 2), nullptr, 16);
    out.push_back({lo, hi});
  }
  return out;
}

bool assigned(const std::vector<age_range>& ages, uint32_t c) {
  for (const auto& r : ages) {
    if (c >= r.lo && c <= r.hi) return true;
  }
  return false;
}

struct test_line {
  int line_no;
  std::vector<uint32_t> codes;
  int para_dir;               // 0 LTR, 1 RTL, 2 auto
  std::vector<bool> removed;  // dropped by rule X9
  std::vector<int> order;     // logical indexes in visual order
};

std::vector<int> split_ints(const std::string& s) {
  std::vector<int> v;
  std::istringstream is(s);
  int x;
  while (is >> x) v.push_back(x);
  return v;
}

int mode_of_para_dir(int dir) { return dir == 0 ? 1 : dir == 1 ? 2 : 0; }

FriBidiParType par_type_of_mode(int mode) {
  return mode == 1 ? FRIBIDI_PAR_LTR : mode == 2 ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
}

// Bare FriBidi on the same codes: logical indexes in visual order.
std::vector<int> fribidi_order(const std::vector<uint32_t>& codes, int mode) {
  std::vector<FriBidiStrIndex> l2v(codes.size());
  FriBidiParType t = par_type_of_mode(mode);
  fribidi_log2vis(codes.data(), codes.size(), &t, nullptr, l2v.data(), nullptr, nullptr);
  std::vector<int> order(codes.size());
  for (size_t i = 0; i < codes.size(); i++) order[l2v[i]] = i;
  return order;
}

std::vector<int> drop_removed(const std::vector<int>& order, const std::vector<bool>& removed) {
  std::vector<int> out;
  for (int i : order) {
    if (!removed[i]) out.push_back(i);
  }
  return out;
}

std::string hex_codes(const std::vector<uint32_t>& codes) {
  std::string s;
  char buf[16];
  for (auto c : codes) {
    std::snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", c);
    s += buf;
  }
  return s;
}

TEST(Conformance, BidiCharacterTestThroughCoreCycle) {
  std::string dir = unicode_dir();
  auto ages = read_ages(dir + "/DerivedAge.txt");
  std::ifstream in(dir + "/BidiCharacterTest.txt");
  ASSERT_TRUE(in && !ages.empty()) << "unicode-data files missing under " << dir;

  int total = 0, too_new = 0, multi_par = 0, box = 0;
  std::vector<test_line> lines;
  std::string text;
  int line_no = 0;
  while (std::getline(in, text)) {
    line_no++;
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fs(text);
    std::string field;
    while (std::getline(fs, field, ';')) f.push_back(field);
    if (f.size() < 5) continue;
    total++;
    test_line t;
    t.line_no = line_no;
    std::istringstream cs(f[0]);
    std::string hex;
    while (cs >> hex) t.codes.push_back(std::stoul(hex, nullptr, 16));
    bool all_old = true, has_box = false, has_b = false;
    for (size_t i = 0; i < t.codes.size(); i++) {
      uint32_t c = t.codes[i];
      if (!assigned(ages, c)) all_old = false;
      if (c >= 0x2500 && c <= 0x259F) has_box = true;
      if (i + 1 < t.codes.size() && fribidi_get_bidi_type(c) == FRIBIDI_TYPE_BS) has_b = true;
    }
    if (!all_old) {
      too_new++;
      continue;
    }
    if (has_b) {
      multi_par++;
      continue;
    }
    if (has_box) {
      box++;
      continue;
    }
    t.para_dir = std::stoi(f[1]);
    std::istringstream ls(f[3]);
    std::string lev;
    while (ls >> lev) t.removed.push_back(lev == "x");
    t.order = split_ints(f[4]);
    ASSERT_EQ(t.removed.size(), t.codes.size()) << "line " << line_no;
    lines.push_back(std::move(t));
  }
  ASSERT_GT(lines.size(), 1000u);

  // Classes of difference, each with a count and the first example.
  struct diff_class {
    int count = 0;
    std::string example;
  };
  std::map<std::string, diff_class> diffs;
  auto note = [&](const std::string& cls, const test_line& t, int mode) {
    auto& d = diffs[cls];
    if (d.count++ == 0) {
      d.example = "line " + std::to_string(t.line_no) + " mode " + std::to_string(mode) + ": " +
                  hex_codes(t.codes);
    }
  };

  int agreed = 0, restore_failures = 0;
  for (const auto& t : lines) {
    int mode = mode_of_para_dir(t.para_dir);
    test_row row(t.codes, /*tag_with_index=*/true);
    int r = vt_line_ctl_render(row.line(), mode, nullptr, nullptr);
    ASSERT_GT(r, 0) << "line " << t.line_no;
    vt_line_ctl_visual(row.line());
    std::vector<int> ours = row.tags();
    vt_line_ctl_logical(row.line());
    if (!row.is_logical_original()) restore_failures++;

    std::vector<int> expect = t.order;
    std::vector<int> got = drop_removed(ours, t.removed);
    if (got == expect) {
      agreed++;
      continue;
    }
    std::vector<int> bare = drop_removed(fribidi_order(t.codes, mode), t.removed);
    if (!row.has_rtl_text()) {
      note("no character of right-to-left type: the row stays in logical order", t, mode);
    } else if (got == bare) {
      note("FriBidi 1.0.8 itself resolves the row differently", t, mode);
    } else {
      note("the plug-in differs from FriBidi", t, mode);
    }
  }

  double rate = 100.0 * agreed / lines.size();
  std::printf(
      "BidiCharacterTest.txt: %d test lines; left out: %d with characters newer than "
      "Unicode 10.0, %d with more than one paragraph, %d with box drawing\n",
      total, too_new, multi_par, box);
  std::printf("agreement: %d of %zu (%.2f%%)\n", agreed, lines.size(), rate);
  for (const auto& [cls, d] : diffs) {
    std::printf("  %6d  %s\n          first: %s\n", d.count, cls.c_str(), d.example.c_str());
  }

  EXPECT_EQ(restore_failures, 0) << "logical order not restored after drawing";
  EXPECT_EQ(diffs["the plug-in differs from FriBidi"].count, 0);
  EXPECT_GE(rate, kMinAgreementPercent);
}

}  // namespace
