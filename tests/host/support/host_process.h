// Starts the real host binary and talks to it over HTTP, as the page and a second launch do.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/percent.h"

namespace testsupport {

struct HostProcess {
  pid_t pid = -1;
  int port = 0;              // read from the console line; 0 when none was printed
  std::string consoleLine;
  std::filesystem::path outFile;  // standard output and error go here
  HostProcess() = default;
  HostProcess(HostProcess&& o) noexcept;
  HostProcess& operator=(HostProcess&& o) noexcept;
  ~HostProcess();  // kills the process if it still runs

  // A client for this host with the page's header on every call.
  httplib::Client client() const;
  // Waits for the process to end; its exit status, or nullopt when it still runs after the limit.
  std::optional<int> waitExit(std::chrono::milliseconds limit);
  bool running();
};

struct HostLaunch {
  std::vector<std::string> args = {"--nobrowser", "--port=0"};
  std::filesystem::path dataDir;                     // ONDRAFEL_DATA
  std::map<std::string, std::string> env;            // added or replaced variables
  std::optional<std::filesystem::path> cwd;
  long fileSizeLimit = 0;                            // RLIMIT_FSIZE in bytes when > 0: a full disk
  bool expectConsoleLine = true;                     // wait for "Ondra Fel : http://127.0.0.1:N/"
};

HostProcess startHost(const HostLaunch& launch);

// Query values are encoded with the host's own percentEncode.
using ondrafel::percentEncode;

// A free loopback port at the time of the call.
int freePort();

// A request to the host with the headers given (the Host header included), for guard tests.
httplib::Result rawGet(int port, const std::string& path, const httplib::Headers& headers);

}  // namespace testsupport
