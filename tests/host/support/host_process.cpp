/*
 * Starts the host binary as a child process and tracks it. startHost forks and execs the binary
 * with a rebuilt environment and both output streams sent to a file, then polls that file for the
 * console line that carries the port. HostProcess owns the child's pid: running and waitExit reap
 * it with waitpid without blocking, and store a reaped pid negated, so later calls report an exit
 * and the destructor does not signal a pid that may have been reused. Moves hand the pid over and
 * leave -1 behind.
 */
#include "support/host_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

HostProcess::HostProcess(HostProcess&& o) noexcept
    : pid(o.pid), port(o.port), consoleLine(std::move(o.consoleLine)), outFile(std::move(o.outFile)) {
  o.pid = -1;
}

// Destroying the current state first kills and reaps any child this object still owns, before it
// takes over the other's.
HostProcess& HostProcess::operator=(HostProcess&& o) noexcept {
  if (this != &o) {
    this->~HostProcess();
    pid = o.pid;
    port = o.port;
    consoleLine = std::move(o.consoleLine);
    outFile = std::move(o.outFile);
    o.pid = -1;
  }
  return *this;
}


// SIGKILL cannot be caught. The wait then reaps the child, for up to 5 s, so no zombie is left
// behind.
HostProcess::~HostProcess() {
  if (pid > 0 && running()) {
    ::kill(pid, SIGKILL);
    waitExit(std::chrono::seconds(5));
  }
}

httplib::Client HostProcess::client() const {
  httplib::Client c("127.0.0.1", port);
  c.set_default_headers({{"X-Ondrafel", "1"}});
  c.set_read_timeout(std::chrono::seconds(60));
  return c;
}


bool HostProcess::running() {
  if (pid <= 0) return false;
  int st = 0;
  // WNOHANG returns 0 while the child runs, its pid once it has ended, and -1 on error, which also
  // counts as not running.
  pid_t r = ::waitpid(pid, &st, WNOHANG);
  if (r == pid) {
    pid = -pid;  // reaped: remember nothing runs
    return false;
  }
  return r == 0;
}

std::optional<int> HostProcess::waitExit(std::chrono::milliseconds limit) {
  // A negative pid covers both a reaped child and -1 from a move or default construction; both
  // report 0.
  if (pid < 0) return 0;
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      pid = -pid;
      // A death by signal gives 128 plus the signal number, as shells report it. For example,
      // SIGKILL gives 137.
      return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

HostProcess startHost(const HostLaunch& launch) {
  // The counter keeps output names unique within this test process, and getpid keeps them unique
  // across processes.
  static int counter = 0;
  HostProcess h;
  // The output file sits next to the data folder, so it lands inside the test's own temporary
  // folder.
  fs::path base = launch.dataDir.empty() ? fs::temp_directory_path() : launch.dataDir.parent_path();
  h.outFile = base / ("host-out-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".txt");

  std::vector<std::string> envs;
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Drops any inherited ONDRAFEL_DATA, so the child only sees the one from launch.dataDir, if any.
  vars.erase("ONDRAFEL_DATA");
  if (!launch.dataDir.empty()) vars["ONDRAFEL_DATA"] = launch.dataDir.string();
  // Applied last, so launch.env overrides both inherited variables and ONDRAFEL_DATA.
  for (const auto& [k, v] : launch.env) vars[k] = v;
  for (const auto& [k, v] : vars) envs.push_back(k + "=" + v);

  std::vector<std::string> argv = {ONDRAFEL_BIN};
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> cargv, cenv;
  // The char pointers point into argv and envs, which stay alive until execve in the child.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  std::string outPath = h.outFile.string();
  std::string cwd = launch.cwd ? launch.cwd->string() : "";
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Standard output and error both go to the output file, where startHost and the tests read
    // them.
    int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::setpgid(0, 0);
    if (launch.fileSizeLimit > 0) {
      rlimit lim{static_cast<rlim_t>(launch.fileSizeLimit), static_cast<rlim_t>(launch.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Exit 126 for a failed chdir and 127 for a failed execve, so the two cases can be told apart
    // in waitExit.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  h.pid = pid;
  // Without a console line to wait for, port stays 0 and the caller only waits for the exit.
  if (!launch.expectConsoleLine) return h;

  static const std::regex line("Ondra Fel : http://127\\.0\\.0\\.1:(\\d+)/");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end) {
    // Rereads the whole file each 20 ms, since the line may arrive in pieces.
    std::ifstream f(h.outFile);
    std::stringstream s;
    s << f.rdbuf();
    std::smatch m;
    std::string text = s.str();
    if (std::regex_search(text, m, line)) {
      h.consoleLine = m[0];
      h.port = std::stoi(m[1]);
      return h;
    }
    // A host that has ended without printing the line stops the wait at once, rather than after
    // the full 15 s.
    if (!h.running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("host printed no console line: " + outPath);
}

int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads the choice back. Another program may
  // take the port once this socket is closed.
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

httplib::Result rawGet(int port, const std::string& path, const httplib::Headers& headers) {
  httplib::Client c("127.0.0.1", port);
  return c.Get(path, headers);
}

}  // namespace testsupport
