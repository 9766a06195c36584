#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace kov::test {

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
  // What the runner has buffered goes out once, before the child could copy
  // it; what the child prints (a failed check's report) goes out before it ends.
  std::fflush(nullptr);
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
    std::fflush(nullptr);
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

// Runs `body` in a child in which file permission bits bind, root or not.
// Root enters a user namespace of its own that maps no user: it keeps its
// own identity for owners and modes, but no privilege over any file, so a
// read-only file or folder refuses it as it refuses anyone. The answer is
// "skip: <reason>" where no such namespace can be had. A body may use the
// test framework's checks: their reports are printed by the child, and the
// body answers whether any failed (kChildCheckFailed).
inline constexpr const char* kChildCheckFailed = "a check failed in the child; its report is above";

inline ChildAnswer runWithoutPrivileges(const std::function<std::string()>& body) {
  return runInChild([&]() -> std::string {
    if (::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0) {
      return std::string("skip: no user namespace to give up root's privileges in (unshare: ") +
             std::strerror(errno) + ")";
    }
    return body();
  });
}

}  // namespace kov::test
