// SCP transfers in a thread of their own, with a progress bar shown on the
// terminal through its loopback pipe.
#include <ombu/bl_debug.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_replace.h"
#include "ssh_internal.h"

namespace sshlink {

struct scp_job {
  LIBSSH2_CHANNEL *ch;
  int local_fd;  // upload: the source
  FILE *out;     // download: the temporary file beside the destination
  char *tmp_path;
  char *dest_path;  // download: the destination, links resolved
  int remote_to_local;
  bool hole_at_end;  // the last piece written was a hole
  uint64_t size;
  vt_pty_ssh *pty;
  ssh_session *session;
  pthread_t thread;
  // The write end of the loopback pipe belongs to the job: the thread closes
  // it when done, and the host's writes take the lock to use it.
  pthread_mutex_t lock;
  int write_fd;
};

namespace {

constexpr size_t kChunk = 8192;

void job_write(scp_job *job, const char *bytes, size_t len) {
  pthread_mutex_lock(&job->lock);
  size_t off = 0;
  int waits = 0;
  while (job->write_fd >= 0 && off < len) {
    ssize_t w = write(job->write_fd, bytes + off, len - off);
    if (w > 0) {
      off += static_cast<size_t>(w);
    } else if (w < 0 && errno == EAGAIN && waits++ < 20) {
      // The host is not reading: wait a little, then drop the text.
      struct pollfd p = {job->write_fd, POLLOUT, 0};
      poll(&p, 1, 10);
    } else {
      break;
    }
  }
  pthread_mutex_unlock(&job->lock);
}

void job_puts(scp_job *job, const char *text) { job_write(job, text, strlen(text)); }

void job_free(scp_job *job) {
  pthread_mutex_destroy(&job->lock);
  free(job->tmp_path);
  free(job->dest_path);
  free(job);
}

void draw_bar(scp_job *job, unsigned int cells) {
  char bar[64];
  memset(bar, '*', cells);
  memset(bar + cells, ' ', 50 - cells);
  memcpy(bar + 50, "|\r|", 3);
  job_write(job, bar, 53);
}

// Waits for the socket, or gives up once nothing moved for kTimeoutMs.
bool wait_progress(scp_job *job, int64_t last_progress) {
  if (now_ms() - last_progress > kTimeoutMs) return false;
  wait_socket(job->session, 100);
  return true;
}

// Writes a received piece; pieces of zeros become holes, so that sparse
// files stay sparse.
bool write_local(scp_job *job, const char *buf, size_t n) {
  bool zeros = n > 0 && buf[0] == 0 && memcmp(buf, buf + 1, n - 1) == 0;
  if (zeros) {
    job->hole_at_end = true;
    return fseeko(job->out, static_cast<off_t>(n), SEEK_CUR) == 0;
  }
  job->hole_at_end = false;
  return fwrite(buf, 1, n, job->out) == n;
}

// Drops the partial download (without flushing it to disk first).
void discard_local(scp_job *job) {
  fclose(job->out);
  unlink(job->tmp_path);
  free(job->tmp_path);
  job->tmp_path = nullptr;
}

// A file ending in a hole gets its length from the size itself.
bool end_local(scp_job *job) {
  if (!job->hole_at_end) return true;
  return fflush(job->out) == 0 && ftruncate(fileno(job->out), static_cast<off_t>(job->size)) == 0;
}

// After the file's bytes the remote scp sends a zero byte, or an error
// (a byte 1 or 2 and a message) when it could not read the whole file: it
// still sends the announced number of bytes then, padded.
bool finish_download(scp_job *job) {
  int64_t last_progress = now_ms();
  for (;;) {
    char status = 1;
    ssize_t n = libssh2_channel_read(job->ch, &status, 1);
    if (n == 1) return status == 0;
    if (n != LIBSSH2_ERROR_EAGAIN && (n != 0 || libssh2_channel_eof(job->ch))) return false;
    if (!wait_progress(job, last_progress)) return false;
  }
}

bool finish_upload(scp_job *job) {
  ssh_session *s = job->session;
  if (retry(s, [&] { return libssh2_channel_write(job->ch, "", 1); }) != 1) return false;
  char ack = 1;
  ssize_t n = retry(s, [&] { return libssh2_channel_read(job->ch, &ack, 1); });
  if (n != 1 || ack != 0) return false;
  retry(s, [&] { return libssh2_channel_send_eof(job->ch); });
  retry(s, [&] { return libssh2_channel_wait_eof(job->ch); });
  retry(s, [&] { return libssh2_channel_wait_closed(job->ch); });
  return libssh2_channel_get_exit_status(job->ch) == 0;
}

void *transfer(void *arg) {
  auto *job = static_cast<scp_job *>(arg);
  ssh_session *s = job->session;
  job_puts(job, "\x1b[?25l\r\nTransferring data.\r\n|");

  char *buf = static_cast<char *>(malloc(kChunk));
  uint64_t done = 0;
  unsigned int shown = 0;
  bool failed = !buf;
  int64_t last_progress = now_ms();
  while (!failed && done < job->size) {
    if (busy_of(s) <= 0) break;
    size_t want = job->size - done < kChunk ? static_cast<size_t>(job->size - done) : kChunk;
    ssize_t n;
    if (job->remote_to_local) {
      // Never read past the file: what follows it is the protocol's.
      n = libssh2_channel_read(job->ch, buf, want);
      if (n == LIBSSH2_ERROR_EAGAIN || (n == 0 && !libssh2_channel_eof(job->ch))) {
        failed = !wait_progress(job, last_progress);
        continue;
      }
      if (n <= 0 || !write_local(job, buf, static_cast<size_t>(n))) {
        failed = true;  // an error, or the file ended before its size
        break;
      }
    } else {
      do {
        n = read(job->local_fd, buf, want);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        failed = true;  // a read error, or the file is shorter than it was
        break;
      }
      for (ssize_t off = 0; off < n && !failed;) {
        ssize_t w = libssh2_channel_write(job->ch, buf + off, static_cast<size_t>(n - off));
        if (w == LIBSSH2_ERROR_EAGAIN) {
          failed = !wait_progress(job, last_progress);
        } else if (w < 0) {
          failed = true;
        } else {
          off += w;
          last_progress = now_ms();
        }
      }
      if (failed) break;
    }
    done += static_cast<uint64_t>(n);
    last_progress = now_ms();
    uint64_t p = done * 50 / job->size;
    if (p > shown && p < 50) {
      draw_bar(job, static_cast<unsigned int>(p));
      shown = static_cast<unsigned int>(p);
    }
  }
  free(buf);

  bool interrupted = busy_of(s) <= 0;
  if (!interrupted && !failed) {
    // The end of the data is confirmed with a zero byte: an upload sends
    // one, which the remote scp answers with its own once the file is
    // written; a download receives one.
    failed = job->remote_to_local ? !finish_download(job) : !finish_upload(job);
  }
  if (job->remote_to_local) {
    // The old file stays unless the whole new one arrived.
    bool keep = !interrupted && !failed;
    if (keep && !end_local(job)) keep = false, failed = true;
    if (keep) {
      if (!ombu::replacement_commit(job->out, job->tmp_path, job->dest_path, true)) failed = true;
      job->tmp_path = nullptr;
    } else {
      discard_local(job);
    }
    job->out = nullptr;
  }

  if (interrupted) {
    job_puts(job, "\r\nInterrupted.\x1b[?25h\r\n");
  } else if (failed) {
    job_puts(job, "\r\nTransfer failed.\x1b[?25h\r\n");
  } else {
    char end[64];
    memset(end, '*', 50);
    memcpy(end + 50, "|\x1b[?25h\r\n", 9);
    job_write(job, end, 59);
  }

  usleep(100000);
  retry(s, [&] { return libssh2_channel_free(job->ch); });
  job->ch = nullptr;
  if (job->local_fd >= 0) close(job->local_fd);
  job->local_fd = -1;
  // The end of the pipe tells the host's thread that the transfer is over.
  pthread_mutex_lock(&job->lock);
  close(job->write_fd);
  job->write_fd = -1;
  pthread_mutex_unlock(&job->lock);
  return nullptr;
}

mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

ssize_t scp_echo(vt_pty_ssh *pty, const unsigned char *buf, size_t len) {
  scp_job *job = pty->lo->job;
  pthread_mutex_lock(&job->lock);
  ssize_t w = job->write_fd >= 0 ? write(job->write_fd, buf, len) : -1;
  pthread_mutex_unlock(&job->lock);
  return w < 0 ? 0 : w;
}

void scp_finish(vt_pty_ssh *pty, loopback *lo) {
  scp_job *job = lo->job;
  pthread_join(job->thread, nullptr);
  lo->job = nullptr;
  pty->pty.slave = -1;  // closed by the thread
  job_free(job);
  loopback_off_ref(pty);
}

void scp_stop(vt_pty_ssh *pty, loopback *lo) {
  set_busy(pty->session, -1);
  scp_finish(pty, lo);
}

}  // namespace sshlink

using namespace sshlink;

extern "C" VT_SSH_EXPORT int vt_pty_ssh_scp_intern(vt_pty_t *p, int remote_to_local, char *dst_path,
                                                   char *src_path) {
  if (!p || p->final != ssh_final || !dst_path || !src_path) return 0;
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  ssh_session *s = pty->session;
  if (busy_of(s) != 0 || (pty->lo && pty->lo->job)) {
    bl_msg_printf("SCP: Another scp process is working.\n");
    return 0;
  }
  if (pty->awaiting_key || pty->lo) {
    bl_msg_printf("SCP: The terminal is not connected.\n");
    return 0;
  }
  auto *job = static_cast<scp_job *>(calloc(1, sizeof(scp_job)));
  if (!job) return 0;
  pthread_mutex_init(&job->lock, nullptr);
  job->local_fd = -1;
  job->write_fd = -1;
  job->remote_to_local = remote_to_local;
  job->pty = pty;
  job->session = s;
  set_busy(s, 1);

  if (remote_to_local) {
    libssh2_struct_stat st;
    memset(&st, 0, sizeof st);
    job->ch = retry_ptr(s, [&] { return libssh2_scp_recv2(s->obj, src_path, &st); });
    if (!job->ch) {
      bl_msg_printf("SCP: Failed to open remote:%s.\n", src_path);
      goto fail;
    }
    job->size = static_cast<uint64_t>(st.st_size);
    // The file arrives beside the destination and replaces it when whole.
    struct stat local;
    bool exists = stat(dst_path, &local) == 0;
    if (exists && S_ISDIR(local.st_mode)) {
      job->dest_path = nullptr;
    } else if (!(job->dest_path = realpath(dst_path, nullptr))) {
      job->dest_path = strdup(dst_path);
    }
    if (job->dest_path) {
      if (!exists || !S_ISREG(local.st_mode)) {
        memset(&local, 0, sizeof local);
        local.st_mode = static_cast<mode_t>(st.st_mode & 0777 & ~current_umask());
        local.st_uid = geteuid();
        local.st_gid = getegid();
      }
      job->out = ombu::replacement_open(job->dest_path, &local, &job->tmp_path);
    }
    if (!job->out) {
      bl_msg_printf("SCP: Failed to open local:%s.\n", dst_path);
      retry(s, [&] { return libssh2_channel_free(job->ch); });
      goto fail;
    }
  } else {
    struct stat st;
    job->local_fd = open(src_path, O_RDONLY | O_CLOEXEC);
    if (job->local_fd < 0 || fstat(job->local_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      bl_msg_printf("SCP: Failed to open local:%s.\n", src_path);
      goto fail;
    }
    job->size = static_cast<uint64_t>(st.st_size);
    job->ch = retry_ptr(s, [&] {
      return libssh2_scp_send64(s->obj, dst_path, static_cast<int>(st.st_mode & 0777),
                                static_cast<libssh2_int64_t>(st.st_size), 0, 0);
    });
    if (!job->ch) {
      bl_msg_printf("SCP: Failed to open remote:%s.\n", dst_path);
      goto fail;
    }
  }

  if (!loopback_on(pty, true)) {
    retry(s, [&] { return libssh2_channel_free(job->ch); });
    goto fail;
  }
  pty->lo->job = job;
  job->write_fd = pty->pty.slave;
  {
    const char *sp = remote_to_local ? "remote:" : "local:";
    const char *dp = remote_to_local ? "local:" : "remote:";
    size_t len = strlen(src_path) + strlen(dst_path) + 32;
    char *banner = static_cast<char *>(malloc(len));
    if (banner) {
      snprintf(banner, len, "\r\nSCP: %s%s => %s%s", sp, src_path, dp, dst_path);
      job_puts(job, banner);
      free(banner);
    }
  }
  if (pthread_create(&job->thread, nullptr, transfer, job) != 0) {
    pty->lo->job = nullptr;
    retry(s, [&] { return libssh2_channel_free(job->ch); });
    loopback_off_ref(pty);
    goto fail;
  }
  return 1;

fail:
  if (job->out) discard_local(job);
  if (job->local_fd >= 0) close(job->local_fd);
  set_busy(s, 0);
  job_free(job);
  return 0;
}
