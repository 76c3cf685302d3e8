/* Starts a child with bl_pty_fork() and exits 0 when that child ended with
 * status 1 without returning from bl_pty_fork() (run with the ioctl that
 * makes a controlling terminal failing). */
#include <ombu/bl_pty.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

int main(void) {
  int master, slave, status;
  pid_t pid = bl_pty_fork(&master, &slave);
  if (pid < 0) {
    fprintf(stderr, "bl_pty_fork failed in the parent\n");
    return 2;
  }
  if (pid == 0) {
    _exit(42); /* the child carried on: wrong */
  }
  if (waitpid(pid, &status, 0) != pid) {
    return 3;
  }
  printf("child status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? 0 : 1;
}
