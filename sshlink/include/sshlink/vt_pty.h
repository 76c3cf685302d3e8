/* The pseudo-terminal record a terminal back-end fills for the host. The
 * host waits on master, calls the four operations through the record and
 * frees the record (and its host block) with free() after calling final. */
#ifndef SSHLINK_VT_PTY_H
#define SSHLINK_VT_PTY_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vt_pty vt_pty_t;

struct vt_pty {
  int master;       /* descriptor the host waits on for input */
  int slave;        /* -1, or the write end of the loopback pipe */
  pid_t child_pid;  /* stands for the child; passed to the child-exit listeners */
  void *host_block; /* heap block of the host, freed with the record */
  void *host_data1[2];

  /* 1; closes the terminal. The host frees the record afterwards. */
  int (*final)(vt_pty_t *pty);
  /* 1; new size in cells and pixels. */
  int (*set_winsize)(vt_pty_t *pty, unsigned int cols, unsigned int rows, unsigned int width_pix,
                     unsigned int height_pix);
  /* Bytes accepted (0 when none now), or -1 once the terminal has ended. */
  ssize_t (*write)(vt_pty_t *pty, const unsigned char *buf, size_t len);
  /* Bytes read (0 when nothing is available now), or -1 once it has ended. */
  ssize_t (*read)(vt_pty_t *pty, unsigned char *buf, size_t len);

  void *host_data2[2];
  pid_t helper_pid; /* a local helper whose output the loopback shows; <= 0: none */
  void *host_data3[2];
};

#ifdef __cplusplus
}
#endif

#endif
