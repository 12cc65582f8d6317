// The recognition answer made from the engine's word table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ocr/word_table.h"

using namespace ondrafel;

// A word table as tesseract 5 writes it (tsv), shortened: page, block, paragraph and line rows,
// a line of two words, an empty line row, a second block, and a final line feed.
static const char* kTable =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n"
    "1\t1\t0\t0\t0\t0\t0\t0\t1240\t1755\t-1\t\n"
    "2\t1\t1\t0\t0\t0\t156\t240\t578\t71\t-1\t\n"
    "3\t1\t1\t1\t0\t0\t156\t240\t578\t71\t-1\t\n"
    "4\t1\t1\t1\t1\t0\t156\t240\t578\t71\t-1\t\n"
    "5\t1\t1\t1\t1\t1\t156\t240\t251\t71\t96.55\tBonjour\n"
    "5\t1\t1\t1\t1\t2\t434\t240\t49\t57\t96.1\tl\"a\\\n"
    "4\t1\t1\t1\t2\t0\t10\t10\t5\t5\t-1\t\n"
    "5\t1\t1\t1\t2\t1\t10\t10\t5\t5\t-1\t\n"
    "2\t1\t2\t0\t0\t0\t153\t448\t494\t72\t-1\t\n"
    "5\t1\t2\t1\t1\t1\t153\t448\t223\t60\t95\tQuatre\x01\x7f\xc2\x85\xe2\x80\xa8x\n"
    "5\t1\t2\t1\t1\t2\t402\t449\tnan\t71\t95\tbad\n"
    "5\t1\t2\t1\t1\n";

// Level 5 rows become words, grouped into lines as the expected answer shows. Words with empty
// text, a non-numeric width, or a cut-off row are dropped. x1 is left plus width and y1 is top
// plus height, as 156 + 251 = 407. Each of the four odd characters after Quatre comes back as one
// space.
TEST(OcrWordTable, LinesOfWordsWithBoxes) {
  std::string answer = ocr::answerFromWordTable(kTable);
  EXPECT_EQ(answer,
            "{\"lines\":[{\"words\":[{\"t\":\"Bonjour\",\"x0\":156,\"y0\":240,\"x1\":407,\"y1\":311},"
            "{\"t\":\"l\\\"a\\\\\",\"x0\":434,\"y0\":240,\"x1\":483,\"y1\":297}]},"
            "{\"words\":[{\"t\":\"Quatre    x\",\"x0\":153,\"y0\":448,\"x1\":376,\"y1\":508}]}]}");
  // Independent reading: the quote and the backslash come back as themselves.
  auto j = nlohmann::json::parse(answer);
  EXPECT_EQ(j["lines"][0]["words"][1]["t"], "l\"a\\");
}

// Empty input, a header alone, and rows with no words all give an empty line list.
TEST(OcrWordTable, NothingRecognised) {
  for (const char* table : {"", "level\tpage_num\n", "1\t1\t0\t0\t0\t0\t0\t0\t800\t600\t-1\t\n\n\r\n"})
    EXPECT_EQ(ocr::answerFromWordTable(table), "{\"lines\":[]}");
}

TEST(OcrWordTable, CarriageReturnsAndBrokenUtf8) {
  // The trailing CR is removed, and the invalid byte becomes the replacement character shown in
  // the expected text.
  std::string answer = ocr::answerFromWordTable(
      "5\t1\t1\t1\t1\t1\t0\t0\t1\t1\t90\ta\xff"
      "b\r\n");
  EXPECT_EQ(answer,
            "{\"lines\":[{\"words\":[{\"t\":\"a\xEF\xBF\xBD"
            "b\",\"x0\":0,\"y0\":0,\"x1\":1,\"y1\":1}]}]}");
}

TEST(OcrWordTable, NumbersWithAtMostTwoDecimals) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{12, "12"},   {12.5, "12.5"}, {12.345, "12.35"}, {12.3449, "12.34"},
               {0.004, "0"}, {-0.001, "0"},  {-3.1, "-3.1"},    {1e7, "10000000"}};
  // Values are rounded to two decimals with trailing zeros dropped, so 12.345 gives 12.35 and
  // -0.001 gives 0 with no minus sign. 1e7 prints with no exponent.
  for (const auto& c : cases) EXPECT_EQ(ocr::formatNumber(c.v), c.text) << c.v;
}

TEST(OcrWordTable, EngineLanguageWithFallback) {
  using V = std::vector<std::string>;
  // Per the cases, fr prefers fra and falls back to eng, and en prefers eng and falls back to fra.
  // When neither is installed there is no answer, even if deu is.
  EXPECT_EQ(ocr::engineLanguage("fr", V{"eng", "fra", "osd"}), "fra");
  EXPECT_EQ(ocr::engineLanguage("en", V{"eng", "fra"}), "eng");
  EXPECT_EQ(ocr::engineLanguage("fr", V{"eng", "osd"}), "eng");
  EXPECT_EQ(ocr::engineLanguage("en", V{"fra"}), "fra");
  EXPECT_EQ(ocr::engineLanguage("fr", V{"deu", "osd"}), std::nullopt);
  EXPECT_EQ(ocr::engineLanguage("fr", V{}), std::nullopt);
}
