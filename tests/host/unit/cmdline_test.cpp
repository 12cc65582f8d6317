/*
 * Checks command-line reading: how a port value is scanned, which flags are recognised, and how
 * the remaining arguments become absolute PDF paths.
 */
#include "app/cmdline.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ondrafel;

TEST(PortValue, ReadsLikeADecimalScan) {
  struct Case {
    const char* text;
    std::optional<int> want;
  } cases[] = {
      {"8080", 8080}, {"0", 0},          {"+12", 12},          {"-3", -3},
      {"12abc", 12},  {"", std::nullopt}, {"abc", std::nullopt}, {"-", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // Leading digits are read and the rest is ignored, so 12abc gives 12. A value too large for int
  // gives no port.
  for (const auto& c : cases) EXPECT_EQ(parsePortValue(c.text), c.want) << c.text;
}

TEST(CommandLine, FlagsPortAndDocuments) {
  Options o = parseCommandLine({"--port=1234", "a.pdf", "-nobrowser", "--port=oops", "-x", "b.pdf"});
  EXPECT_EQ(o.port, 1234);  // an unreadable value leaves the earlier one
  EXPECT_TRUE(o.noBrowser);
  EXPECT_EQ(o.rest, (std::vector<std::string>{"a.pdf", "-x", "b.pdf"}));

  EXPECT_EQ(parseCommandLine({}).port, kDefaultPort);
  EXPECT_EQ(parseCommandLine({"--port=1", "--port=2"}).port, 2);
  EXPECT_TRUE(parseCommandLine({"--nobrowser"}).noBrowser);
  // Flag names are matched case-sensitively.
  EXPECT_FALSE(parseCommandLine({"--NOBROWSER"}).noBrowser);
}

TEST(CommandLine, PdfArgsDropDashesAndMakePathsAbsolute) {
  auto cwd = std::filesystem::current_path();
  // Arguments that start with a dash, and empty ones, are dropped; the rest lose dot-dot elements
  // and doubled slashes.
  auto paths = pdfArgs({"-psn_0", "docs/../a.pdf", "/tmp//b.pdf", ""});
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], (cwd / "a.pdf").string());
  EXPECT_EQ(paths[1], "/tmp/b.pdf");
}
