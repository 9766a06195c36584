#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "list_box_double.h"
#include "platform/error_codes.h"
#include "platform/list_box.h"
#include "platform/text_file.h"

namespace kov::test {

// A fresh folder under the test temp folder that other users may enter (a
// child that gives up root must reach it); removed with all it holds.
class TempFolder {
 public:
  TempFolder() {
    // Not $TMPDIR: it may be a private folder that a child without root
    // could not enter.
    std::string pattern = "/tmp/kov-reliability-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    if (!path_.empty()) ::chmod(path_.c_str(), 0755);
  }
  ~TempFolder() {
    if (path_.empty()) return;
    ::chmod(path_.c_str(), 0755);
    removeTree(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  static void removeTree(const std::string& path) {
    if (DIR* d = ::opendir(path.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat st {};
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          ::chmod(child.c_str(), 0755);
          removeTree(child);
        } else {
          ::unlink(child.c_str());
        }
      }
      ::closedir(d);
    }
    ::rmdir(path.c_str());
  }

 private:
  std::string path_;
};

// The names in a folder, "." and ".." left out.
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

inline std::string fileBytes(const std::string& path) {
  std::string bytes;
  if (platform::readWholeFile(path, bytes) != platform::kOk) return "<unreadable>";
  return bytes;
}

// What a child process reports: the text its body returned, or why it gave
// no answer. A body answers "skip: <reason>" when the case cannot be set up.
struct ChildAnswer {
  bool answered = false;
  std::string text;
};

// Runs `body` in a forked child and hands its answer back through a pipe.
// The child leaves with _exit, so nothing of the test runner runs twice.
inline ChildAnswer runInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {false, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {false, "fork failed"};
  }
  if (pid == 0) {
    ::close(fds[0]);
    const std::string answer = body();
    size_t done = 0;
    while (done < answer.size()) {
      const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {false, "the child ended abnormally (status " + std::to_string(status) + ")"};
  }
  return {true, text};
}

inline bool isSkip(const ChildAnswer& a) {
  return a.answered && a.text.rfind("skip: ", 0) == 0;
}

}  // namespace kov::test
