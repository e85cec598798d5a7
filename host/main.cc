#include <fcntl.h>
#include <unistd.h>

#include "host/my_application.h"

// A descriptor among 0, 1 and 2 that was closed at start would be reused by the next open, and
// standard input (the installation journal) would then read some internal file.
static void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

int main(int argc, char** argv) {
  ensureStandardDescriptors();
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
