// SKK dictionary speed beside its peer: loading SKK-JISYO.L, a look-up in
// the loaded file, and the same look-up through yaskkserv on loopback, in
// one run. The goal: a look-up well below one server round trip, and a
// load that a user does not notice at the first key.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "skk_dict.h"
#include "skk_peer.h"

namespace {

using clock_type = std::chrono::steady_clock;

double since_us(clock_type::time_point t) {
  return std::chrono::duration<double, std::micro>(clock_type::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Readings of okuri-nasi entries spread over the file, as characters.
std::vector<std::vector<ef_char>> sample_readings(const char *path, size_t want) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> keys;
  bool nasi = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(";; okuri-nasi", 0) == 0) nasi = true;
    if (!nasi || line.empty() || line[0] == ';') continue;
    size_t sp = line.find(' ');
    if (sp != std::string::npos) keys.push_back(line.substr(0, sp));
  }
  std::vector<std::vector<ef_char>> out;
  ef_parser *p = skktest::host_parser_new(41);
  for (size_t i = 0; i < want && !keys.empty(); i++) {
    const std::string &k = keys[i * keys.size() / want];
    p->init(p);
    p->set_input(p, reinterpret_cast<const unsigned char *>(k.data()), k.size());
    std::vector<ef_char> chars;
    ef_char ch;
    while (ef_parser_next_char(p, &ch)) chars.push_back(ch);
    if (!chars.empty() && chars.size() < 64) out.push_back(chars);
  }
  p->destroy(p);
  return out;
}

// Microseconds per look-up (start a conversion, take the first candidate).
double lookups(const std::vector<std::vector<ef_char>> &readings, int rounds, size_t *hits) {
  ef_char buf[SKK_DICT_MAX_RESULT];
  std::vector<double> per_round;
  for (int r = 0; r < rounds; r++) {
    *hits = 0;
    auto t = clock_type::now();
    for (const auto &reading : readings) {
      std::copy(reading.begin(), reading.end(), buf);
      skk_cand_set *set = nullptr;
      dict_candidate(buf, static_cast<unsigned int>(reading.size()), &set, 0);
      if (set) ++*hits;
      dict_candidate_finish(&set);
    }
    per_round.push_back(since_us(t) / static_cast<double>(readings.size()));
  }
  return median(per_round);
}

}  // namespace

int main() {
  std::string home = skktest::make_temp_dir();
  setenv("HOME", home.c_str(), 1);  // no user dictionary in the way
  skk::dict_set_codec_makers(skktest::host_parser_new, skktest::host_conv_new);
  if (access(skktest::kJisyoL, R_OK) != 0) {
    printf("skk_lookup_bench: %s is missing (package skkdic)\n", skktest::kJisyoL);
    return 0;
  }
  auto readings = sample_readings(skktest::kJisyoL, 2000);
  ef_char first[SKK_DICT_MAX_RESULT];
  std::copy(readings[0].begin(), readings[0].end(), first);

  // Loading: the first look-up after the dictionary is named reads and
  // indexes the whole file.
  std::vector<double> loads;
  for (int i = 0; i < 7; i++) {
    dict_set_global(skktest::kJisyoL);
    auto t = clock_type::now();
    skk_cand_set *set = nullptr;
    dict_candidate(first, static_cast<unsigned int>(readings[0].size()), &set, 0);
    loads.push_back(since_us(t));
    dict_candidate_finish(&set);
    dict_final();
    skk::dict_set_codec_makers(skktest::host_parser_new, skktest::host_conv_new);
  }
  dict_set_global(skktest::kJisyoL);
  size_t file_hits = 0;
  double file_us = lookups(readings, 5, &file_hits);
  dict_final();
  skk::dict_set_codec_makers(skktest::host_parser_new, skktest::host_conv_new);

  printf("SKK-JISYO.L: %zu readings sampled\n", readings.size());
  printf("  load + index (first key)    %10.0f us (median of %zu)\n", median(loads), loads.size());
  printf("  look-up in the loaded file  %10.2f us  (%zu hits)\n", file_us, file_hits);

  std::string missing = skktest::yaskkserv_missing();
  skktest::server server;
  if (!missing.empty() || !skktest::start_yaskkserv(server, {skktest::kJisyoLServer})) {
    printf("  yaskkserv: not run (%s)\n", missing.empty() ? "did not start" : missing.c_str());
    skktest::remove_tree(home);
    return 0;
  }
  std::string addr = "127.0.0.1:" + std::to_string(server.port);
  dict_set_global(addr.c_str());
  size_t server_hits = 0;
  double server_us = lookups(readings, 5, &server_hits);
  dict_final();
  skktest::stop(server);
  skktest::remove_tree(home);
  printf("  look-up through yaskkserv   %10.2f us  (%zu hits)\n", server_us, server_hits);
  printf("  ratio server / file         %10.1fx\n", server_us / file_us);
  return 0;
}
