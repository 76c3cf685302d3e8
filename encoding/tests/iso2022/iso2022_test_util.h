// The sample stream of every encoding of the ISO 2022 family, for its
// parser tests; the other helpers are the shared ones of test_util.h.
#ifndef ISO2022_TEST_UTIL_H
#define ISO2022_TEST_UTIL_H

#include <vector>

#include "test_util.h"

namespace iso2022_test {

struct parser_sample {
  const char *name;
  tessel_test::parser_maker make;
  tessel_test::bytes input;
  size_t min_chars;
};

std::vector<parser_sample> parser_samples();

}  // namespace iso2022_test

#endif
