/*
 * Checks JSON escaping and the form of access tokens.
 */
#include "server/http.h"

#include <gtest/gtest.h>

#include "server/state.h"

using namespace ondrafel;

TEST(Json, EscapesMarkupCharactersAndEndsWithNewline) {
  http::ojson v{{"name", "<a>&b.pdf"}, {"n", 1}};
  EXPECT_EQ(http::jsonText(v), "{\"name\":\"\\u003ca\\u003e\\u0026b.pdf\",\"n\":1}\n");
  // Invalid UTF-8 from a file name must not throw.
  EXPECT_NO_THROW(http::jsonText(http::ojson{{"name", std::string("a\xff.pdf")}}));
}

TEST(Token, TwentyFourLowerHexDigitsAndNeverTheSame) {
  std::string a = makeToken(), b = makeToken();
  EXPECT_TRUE(isTokenForm(a)) << a;
  EXPECT_NE(a, b);
  // Upper-case hex digits and strings that are too short are not tokens.
  EXPECT_FALSE(isTokenForm("ABCDEF0123456789abcdef01"));
  EXPECT_FALSE(isTokenForm("abc"));
}
