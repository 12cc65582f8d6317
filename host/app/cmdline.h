// The command line: flags, the port and the documents to open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrafel {

constexpr int kDefaultPort = 47831;

struct Options {
  int port = kDefaultPort;
  bool noBrowser = false;          // -nobrowser or --nobrowser: no window, no browser, never ends alone
  std::vector<std::string> rest;   // every other argument, in order
};

// Reads the arguments that follow the program name. Never fails: unreadable values are ignored.
Options parseCommandLine(const std::vector<std::string>& args);
// An optional sign then decimal digits; reading stops at the first other character. nullopt when no
// digit can be read or the number does not fit.
std::optional<int> parsePortValue(std::string_view text);
// Drops arguments beginning with '-', makes the others absolute and clean.
std::vector<std::string> pdfArgs(const std::vector<std::string>& args);

}  // namespace ondrafel
