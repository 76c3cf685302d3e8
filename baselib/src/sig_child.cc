// Child-exit dispatch: the SIGCHLD handler reaps every exited child and
// tells each listener about it.
#include <ombu/bl_sig_child.h>

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace ombu {
namespace {

// Keeps a growable table of callbacks and calls them with the pid of each child that the SIGCHLD
// handler reaps. Adding, removing and final hold SIGCHLD blocked, since the handler could
// otherwise walk the table during a realloc() or free(). Suspend puts the default action back, so
// a child that exits meanwhile is left for the code that waits for it, and resume installs the
// handler again; both do nothing before bl_sig_child_init().
struct listener {
  void *self;
  bl_sig_child_func_t exited;
};

listener *listeners = nullptr;
unsigned int num_listeners = 0;
bool is_init = false;

void notify(pid_t pid) {
  for (unsigned int i = 0; i < num_listeners; i++) {
    listeners[i].exited(listeners[i].self, pid);
  }
}

void install();

void sig_child(int) {
  // The interrupted code may be about to read errno, which waitpid() and the listeners can change.
  int saved_errno = errno;
  for (;;) {
    // Pending SIGCHLDs merge into one, so a single signal can stand for several exits; the loop
    // runs until no exited child is left.
    pid_t pid = waitpid(-1, nullptr, WNOHANG);
    if (pid > 0) {
      notify(pid);
    } else if (pid == -1 && errno == EINTR) {
      errno = 0;
    } else {
      break;
    }
  }
  install();
  errno = saved_errno;
}

void install() {
  struct sigaction sa = {};
  sa.sa_handler = sig_child;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCHLD, &sa, nullptr);
}

// The handler reads the table; keep it out while the table changes.
struct block_sig_child {
  sigset_t old;
  block_sig_child() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set, &old);
  }
  ~block_sig_child() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_sig_child_init(void) {
  install();
  is_init = true;
  return 1;
}

BL_EXPORT int bl_sig_child_final(void) {
  block_sig_child block;
  free(listeners);
  listeners = nullptr;
  num_listeners = 0;
  is_init = false;
  return 1;
}

BL_EXPORT int bl_sig_child_suspend(void) {
  if (is_init) {
    signal(SIGCHLD, SIG_DFL);
  }
  return 1;
}

BL_EXPORT int bl_sig_child_resume(void) {
  if (is_init) {
    install();
  }
  return 1;
}

BL_EXPORT int bl_add_sig_child_listener(void *self, bl_sig_child_func_t exited) {
  block_sig_child block;
  auto *grown = static_cast<listener *>(realloc(listeners, sizeof(listener) * (num_listeners + 1)));
  if (!grown) {
    return 0;
  }
  listeners = grown;
  listeners[num_listeners++] = listener{self, exited};
  return 1;
}

BL_EXPORT int bl_remove_sig_child_listener(void *self, bl_sig_child_func_t exited) {
  block_sig_child block;
  for (unsigned int i = 0; i < num_listeners; i++) {
    if (listeners[i].self == self && listeners[i].exited == exited) {
      // The last entry fills the gap, so the order of the listeners can change.
      listeners[i] = listeners[--num_listeners];
      return 1;
    }
  }
  return 0;
}

BL_EXPORT void bl_trigger_sig_child(pid_t pid) { notify(pid); }

}  // extern "C"
