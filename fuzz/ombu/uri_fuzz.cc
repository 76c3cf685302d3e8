// Connection URIs on arbitrary text: every result points into the string.
#include <ombu/bl_path.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> uri(data, data + size);
  uri.push_back('\0');
  const char *begin = uri.data();
  const char *end = begin + uri.size();
  char *parts[6];
  if (!bl_parse_uri(&parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], uri.data()))
    abort();
  if (!parts[2]) abort();  // there is always a host, possibly empty
  for (char *p : parts) {
    if (p && (p < begin || p + strlen(p) >= end)) abort();
  }
  if (parts[3]) {
    for (const char *c = parts[3]; *c; c++)
      if (*c < '0' || *c > '9') abort();  // a port is digits only
  }
  return 0;
}
