/* Common definitions of libombu's public headers: the export macro and the
 * C linkage guards. */
#ifndef OMBU_BL_DEF_H
#define OMBU_BL_DEF_H

#if defined(_WIN32)
#define BL_EXPORT __declspec(dllexport)
#else
#define BL_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define BL_BEGIN_C extern "C" {
#define BL_END_C }
#else
#define BL_BEGIN_C
#define BL_END_C
#endif

#endif
