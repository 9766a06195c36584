#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/kov_render.h"
#if KOV_HAVE_TRANSLATIONS
#include "gui_support/language.h"
#include "gui_support/translations.h"
#endif
#include "platform/atomic_file.h"

int main(int argc, char** argv) {
  // With standard output closed, the next file opened would take its number
  // and the chart would be written into it. Hold the number with a file that
  // refuses writes, so the failure is seen and said.
  const bool stdoutClosed = ::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
  if (stdoutClosed) {
    int fd = -1;
    do {
      fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd >= 0 && fd < STDOUT_FILENO);
    if (fd > STDOUT_FILENO) ::close(fd);
  }
  kov::platform::removeTemporariesOnSignals();
#if KOV_HAVE_TRANSLATIONS
  // The same language as the windows; it has no dialogs of Qt's to translate.
  if (const std::string missing = kov::gui::useLanguage(kov::gui::languageFromEnvironment(), false);
      !missing.empty()) {
    std::cerr << "kov-render: " << missing << "\n";
  }
#endif

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = kov::cli::kExitFailure;
  try {
    status = kov::cli::kovRenderMain(args, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Said, rather than an abort; the temporaries went with their files.
    std::cerr << "kov-render: " << kov::platform::translate("kov-render", "メモリが足りません")
              << "\n";
    return kov::cli::kExitFailure;
  }
  std::cout.flush();
  errno = 0;
  const bool written = std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!written) {
    const int err = errno;
    const std::string why = stdoutClosed
                                ? kov::platform::translate("kov-render", "閉じられています")
                            : err != 0 ? std::string(std::strerror(err))
                                       : kov::platform::translate("kov-render", "書き込みエラー");
    std::cerr << "kov-render: "
              << kov::platform::fillIn(
                     kov::platform::translate("kov-render", "標準出力に書き込めません: %1"), {why})
              << "\n";
    return kov::cli::kExitFailure;
  }
  return status;
}
