// Test-side helpers: the host's codec makers over libtessel, a private HOME,
// and a real yaskkserv started on a free loopback port.
#ifndef QUILLON_SKK_TEST_PEER_H
#define QUILLON_SKK_TEST_PEER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

namespace skktest {

ef_parser *host_parser_new(int encoding);  // 40 UTF-8, 41 EUC-JP
ef_conv *host_conv_new(int encoding);

// A fresh directory under TMPDIR, removed by remove_tree.
std::string make_temp_dir();
void remove_tree(const std::string &dir);

const char *const kJisyoL = "/usr/share/skk/SKK-JISYO.L";
const char *const kJisyoLServer = "/usr/share/yaskkserv/SKK-JISYO.L.yaskkserv";

struct server {
  pid_t pid = -1;
  int port = 0;
};

// Why yaskkserv cannot run here, or "" when it can.
std::string yaskkserv_missing();
// Converts a dictionary file for yaskkserv into dir; "" on failure.
std::string make_server_dict(const std::string &jisyo, const std::string &dir);
// Starts yaskkserv_hairy (completion support) on a free port.
bool start_yaskkserv(server &s, const std::vector<std::string> &dicts);
void stop(server &s);

// A socket that listens on loopback and never accepts or answers.
int silent_listener(int *port, int backlog = 8);

}  // namespace skktest

#endif
