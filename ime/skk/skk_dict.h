/* The SKK dictionary module of ime-skk: a learning local dictionary and a
 * global dictionary file or server, looked up with readings given as
 * ef_char arrays. Every function here is exported by the plug-in. */
#ifndef QUILLON_SKK_DICT_H
#define QUILLON_SKK_DICT_H

#include <stddef.h>

#include <tessel/ef_char.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SKK_EXPORT __attribute__((visibility("default")))

/* Longest text (in characters) that dict_candidate and dict_completion write
 * into the caller's array: it must hold this many. */
#define SKK_DICT_MAX_RESULT 100

typedef struct skk_cand_set skk_cand_set;
typedef struct skk_completion_set skk_completion_set;

/* A file path, else a server "host[:port]"; ":utf8" at the end reads it as
 * UTF-8 instead of EUC-JP. Null means the server on localhost:1178. */
SKK_EXPORT void dict_set_global(const char *spec);

SKK_EXPORT unsigned int dict_candidate(ef_char *chars, unsigned int len, skk_cand_set **set,
                                       int step);
SKK_EXPORT void dict_candidate_get_state(skk_cand_set *set, int *current, int *count);
SKK_EXPORT void dict_candidate_get_list(skk_cand_set *set, char *buf, size_t size, ef_conv *conv);
SKK_EXPORT void dict_candidate_finish(skk_cand_set **set);
SKK_EXPORT unsigned int dict_candidate_reset_and_finish(ef_char *chars, skk_cand_set **set);
SKK_EXPORT void dict_candidate_add_to_local(skk_cand_set *set);
SKK_EXPORT void dict_add_new_word_to_local(const ef_char *reading, unsigned int reading_len,
                                           const ef_char *word, unsigned int word_len);

SKK_EXPORT unsigned int dict_completion(ef_char *chars, unsigned int len, skk_completion_set **set,
                                        int step);
SKK_EXPORT void dict_completion_finish(skk_completion_set **set);
SKK_EXPORT unsigned int dict_completion_reset_and_finish(ef_char *chars, skk_completion_set **set);

/* Saves the local dictionary and releases everything. */
SKK_EXPORT void dict_final(void);

/* The one shared parser delivering the given characters; reset by each call. */
SKK_EXPORT ef_parser *ef_str_parser_init(const ef_char *chars, unsigned int len);

#ifdef __cplusplus
}

namespace skk {

// Where the module gets its parsers and converters: the host's makers for a
// host encoding identifier (40 UTF-8, 41 EUC-JP).
using parser_maker = ef_parser *(*)(int encoding);
using conv_maker = ef_conv *(*)(int encoding);
void dict_set_codec_makers(parser_maker make_parser, conv_maker make_conv);

// Bounds of one server exchange, in milliseconds (connect, and each reply).
void dict_set_server_timeout(int connect_ms, int reply_ms);

}  // namespace skk
#endif

#endif
