#include <fcntl.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <string_view>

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

// The locale that LANG names may be missing from the C library (not generated, or a made-up
// name). GTK would then put every category back to "C" and warn; instead each category that
// cannot be had falls back to C.UTF-8 on its own, quietly. The wizard's own texts are chosen
// from the locale's name and do not depend on this.
static void adoptProcessLocale() {
  if (!setlocale(LC_ALL, "")) {
    for (int category : {LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES, LC_PAPER,
                         LC_NAME, LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION}) {
      if (!setlocale(category, "") && !setlocale(category, "C.UTF-8")) setlocale(category, "C");
    }
  }
  gtk_disable_setlocale();
}

// Whether fontconfig takes the locale name as a language: two or three letters, then at most a
// region of two or three letters or digits (an encoding and a modifier aside), or C or POSIX.
static bool fontconfigReadsLanguage(std::string_view name) {
  const std::string base(name.substr(0, name.find_first_of(".@")));
  if (g_ascii_strcasecmp(base.c_str(), "C") == 0 || g_ascii_strcasecmp(base.c_str(), "POSIX") == 0)
    return true;
  auto isCode = [](std::string_view code, bool digitsToo) {
    if (code.size() < 2 || code.size() > 3) return false;
    for (char c : code) {
      if (!g_ascii_isalpha(c) && !(digitsToo && g_ascii_isdigit(c))) return false;
    }
    return true;
  };
  const std::string_view text(base);
  const auto separator = text.find_first_of("_-");
  if (!isCode(text.substr(0, separator), false)) return false;
  return separator == std::string_view::npos || isCode(text.substr(separator + 1), true);
}

// fontconfig warns about a locale name that is no language at all (LANG=garbage) and then
// uses English; naming English up front gives the same fonts without the warning.
static void settleFontLanguage() {
  if (const char* fcLang = g_getenv("FC_LANG"); fcLang && *fcLang) return;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = g_getenv(variable);
    if (!value || !*value) continue;
    if (!fontconfigReadsLanguage(value)) g_setenv("FC_LANG", "en", TRUE);
    return;
  }
}

// GLib's helper threads (D-Bus, file monitors, settings, the task pool) each got a malloc arena of
// their own, about 400 KiB apiece for the little they allocate; they idle on the one arena.
static void shareOneMallocArena() { mallopt(M_ARENA_MAX, 1); }

int main(int argc, char** argv) {
  shareOneMallocArena();
  ensureStandardDescriptors();
  adoptProcessLocale();
  settleFontLanguage();
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
