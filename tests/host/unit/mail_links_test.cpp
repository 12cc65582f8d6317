// Which addresses may be handed to the desktop's URL handler.
#include <gtest/gtest.h>

#include "mail/links.h"

using namespace ondrafel;

// Only http, https and mailto addresses pass, returned with surrounding whitespace trimmed; the
// scheme may be in upper case.
TEST(Links, WebAndMailAddressesOnly) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
      {"  HTTP://EXAMPLE.ORG/Chemin \n", "HTTP://EXAMPLE.ORG/Chemin"},
      {"http://user@[::1]:8080/", "http://user@[::1]:8080/"},
      {"https://exemple.fr/été", "https://exemple.fr/été"},
      {"mailto:ana@example.org?subject=Bonjour&body=x", "mailto:ana@example.org?subject=Bonjour&body=x"},
      {"MAILTO:ana@example.org", "MAILTO:ana@example.org"},
      {"javascript:alert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ftp://example.org/", nullptr},
      {"--help", nullptr},
      {"", nullptr},
      {"http://", nullptr},
      {"https:///path", nullptr},
      {"http://:80/", nullptr},
      {"http://example.org/a b", nullptr},
      {"http://example.org/a\tb", nullptr},
      {"http://example.org/\x01", nullptr},
      {"http://example.org/\xc2\xa0", nullptr},
      {"http://example.org/\xe2\x80\xa8", nullptr},
      {"http://example.org/\xff", nullptr},
      {"mailto:a@b.c?attach=/etc/passwd", nullptr},
      {"mailto:a@b.c?subject=x&Attachment=%2Fhome", nullptr},
      {"mailto:a@b.c?%61ttach=x", nullptr},
      {"mailto:a@b.c?%zz=x", nullptr},
  };
  for (const auto& c : cases) {
    // Refused cases include a missing or empty host, spaces, tabs and the other unusual bytes
    // listed. Also refused are mailto fields named attach or attachment, even when percent-encoded
    // or in mixed case, and a malformed percent escape.
    auto got = mail::checkedLink(c.in);
    // A refusal is expected as nullopt and an acceptance as the exact out text.
    if (c.out)
      EXPECT_EQ(got, std::optional<std::string>(c.out)) << c.in;
    else
      EXPECT_EQ(got, std::nullopt) << c.in;
  }
}
