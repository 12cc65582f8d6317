/*
 * Finds programs on PATH and starts them with posix_spawn, never through a shell. spawnDetached
 * launches a program in a new session with standard input and output on /dev/null and reaps it
 * from a detached thread. runCapture runs one in its own process group and collects standard
 * output and error through pipes until both close or the time limit passes. On a timeout it kills
 * the group, and it then waits for the exit status.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/platform.h"

extern char** environ;

namespace ondrafel::platform {

std::optional<fs::path> findOnPath(const std::string& program) {
  if (program.empty()) return std::nullopt;
  // A name containing a slash is taken as a path as it stands, without searching.
  if (program.find('/') != std::string::npos) {
    if (::access(program.c_str(), X_OK) == 0) return fs::path(program);
    return std::nullopt;
  }
  auto path = envVar("PATH");
  std::string dirs = path ? *path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // Using <= also tries the element after a final ':'; for "/bin:" the second, empty element
  // becomes ".", the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    fs::path candidate = fs::path(dir) / program;
    std::error_code ec;
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate, ec)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

namespace {

std::vector<char*> argvFor(const fs::path& program, const std::vector<std::string>& args,
                           std::string& arg0) {
  // arg0 belongs to the caller so the pointer into it stays valid through the spawn; the other
  // entries point into args, which must live as long.
  arg0 = program.string();
  std::vector<char*> argv;
  argv.push_back(arg0.data());
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Spawn attributes shared by both ways of starting: a process group of its own and default signals.
struct SpawnAttr {
  posix_spawnattr_t attr;
  // newSession puts the child in a session of its own, as spawnDetached uses. Otherwise the child
  // gets a process group whose id is its pid (setpgroup 0), which lets runCapture kill -pid. Every
  // signal is reset to default and none is blocked, so ignores set by prepareProcess, such as
  // SIGPIPE, do not carry over.
  SpawnAttr(bool newSession) {
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (newSession) {
      flags |= POSIX_SPAWN_SETSID;
    } else {
      flags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
  }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

}  // namespace

Status spawnDetached(const fs::path& program, const std::vector<std::string>& args) {
  std::string arg0;
  auto argv = argvFor(program, args, arg0);
  SpawnAttr sa(true);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child must not inherit our console output as its own chatter; keep stderr for diagnostics.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &fa, &sa.attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return err(ErrCode::Unavailable, program.string() + ": " + std::strerror(rc));
  // Reap it whenever it ends, so it never lingers as a zombie.
  std::thread([pid] {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return Ok{};
}

Result<RunOutput> runCapture(const fs::path& program, const std::vector<std::string>& args,
                             std::chrono::milliseconds limit) {
  int outPipe[2], errPipe[2];
  // Both pipes are close-on-exec so other children never inherit them; dup2 onto 1 and 2 gives the
  // child copies without that flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return err(ErrCode::Io, std::strerror(errno));
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return err(ErrCode::Io, std::strerror(errno));
  }
  std::string arg0;
  auto argv = argvFor(program, args, arg0);
  SpawnAttr sa(false);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &fa, &sa.attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return err(ErrCode::Unavailable, program.string() + ": " + std::strerror(rc));
  }

  RunOutput result;
  auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                      std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    // Each poll waits for the time left but at most one second, and the deadline is checked again
    // on every pass.
    int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error also leads to a read, which then returns 0 or fails and closes that
      // pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        sinks[i]->append(buf, static_cast<size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (result.timedOut) ::kill(-pid, SIGKILL);
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // Grandchildren left in the group go with it too, so nothing outlives a timed-out run.
  if (result.timedOut) ::kill(-pid, SIGKILL);
  result.exitCode = WIFEXITED(st) && !result.timedOut ? WEXITSTATUS(st) : -1;
  return result;
}

}  // namespace ondrafel::platform
