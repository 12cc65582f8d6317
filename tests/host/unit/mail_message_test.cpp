// The attachment name and the message file, checked against Python's own e-mail parser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "mail/attachment.h"
#include "mail/message.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

using namespace ondrafel;
using namespace std::chrono_literals;
using json = nlohmann::json;

// Per the cases, attachName keeps the last path element and trims spaces. It turns each of <>:"|?*
// and each control character into a dash, and adds .pdf unless the name already ends with it in
// any case. A blank or dot-only name becomes document.pdf. subjectOf removes that final extension.
TEST(AttachName, SanitisedLastElementEndingInPdf) {
  struct Case {
    const char* in;
    const char* name;
    const char* subject;
  } cases[] = {
      {"C:\\Users\\ana\\Docs\\Facture mars ", "Facture mars.pdf", "Facture mars"},
      {"/home/ana/rapport.pdf/", "rapport.pdf", "rapport"},
      {"<>:\"|?*", "-------.pdf", "-------"},
      {"", "document.pdf", "document"},
      {"   ", "document.pdf", "document"},
      {".", "document.pdf", "document"},
      {"/", "-.pdf", "-"},
      {"SCAN.PDF", "SCAN.PDF", "SCAN"},
      {"a\tb\x01"
       "c",
       "a-b-c.pdf", "a-b-c"},
      {"v1.2", "v1.2.pdf", "v1.2"},
      {"été.pdf", "été.pdf", "été"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mail::attachName(c.in), c.name) << c.in;
    EXPECT_EQ(mail::subjectOf(mail::attachName(c.in)), c.subject) << c.in;
  }
}

TEST(MailMessage, Base64LinesOf76) {
  // 57 bytes make exactly 76 base64 characters plus CR LF. One more byte starts a second line,
  // eA== for the single x.
  EXPECT_EQ(mail::base64Lines(std::string(57, 'x')).size(), 76u + 2);
  std::string two = mail::base64Lines(std::string(58, 'x'));
  ASSERT_EQ(two.size(), 76u + 2 + 4 + 2);
  EXPECT_EQ(two.substr(76, 2), "\r\n");
  EXPECT_EQ(two.substr(78), "eA==\r\n");
}

TEST(MailMessage, SubjectEncodedOnlyWhenNotPlainAscii) {
  EXPECT_EQ(mail::encodeSubject("Facture 12\tmars"), "Facture 12\tmars");
  // Plain ASCII, tabs included, stays unchanged; anything else becomes base64 encoded words.
  EXPECT_EQ(mail::encodeSubject("été"), "=?UTF-8?b?w6l0w6k=?=");
  // 30 two-byte characters: 60 bytes, cut after 44 (never inside a character), words of at most 75.
  std::string accents;
  for (int i = 0; i < 30; ++i) accents += "é";
  std::string enc = mail::encodeSubject(accents);
  EXPECT_EQ(enc,
            "=?UTF-8?b?w6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6k=?= "
            "=?UTF-8?b?w6nDqcOpw6nDqcOpw6nDqQ==?=");
  // Splits the encoded subject at spaces and checks that each encoded word is at most 75
  // characters long.
  for (size_t start = 0; start < enc.size();) {
    size_t end = enc.find(' ', start);
    if (end == std::string::npos) end = enc.size();
    EXPECT_LE(end - start, 75u);
    start = end + 1;
  }
}

// The message as Python's e-mail package reads it.
static json parsedByPython(const std::filesystem::path& eml, const std::filesystem::path& pdf) {
  // The script prints one JSON object: message type, boundary, subject, part types, text body,
  // attachment name and disposition, SHA-256 of the decoded attachment and of the original file,
  // and every parser defect.
  static const char* script = R"PY(
import email, hashlib, json, sys
from email import policy
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw, policy=policy.default)
parts = list(m.iter_parts())
att = parts[1]
fn = att.get_filename().encode('utf-8', 'surrogateescape').decode('utf-8')
defects = [str(d) for d in m.defects] + [str(d) for p in parts for d in p.defects]
print(json.dumps({
  'type': m.get_content_type(), 'boundary': m.get_boundary(), 'subject': str(m['subject']),
  'parts': [p.get_content_type() for p in parts], 'text': parts[0].get_content(),
  'filename': fn, 'disposition': att.get_content_disposition(),
  'payload': hashlib.sha256(att.get_payload(decode=True)).hexdigest(),
  'posted': hashlib.sha256(open(sys.argv[2], 'rb').read()).hexdigest(),
  'defects': defects}))
)PY";
  auto python = platform::findOnPath("python3");
  // Without python3 the test fails but still returns an empty json, so the caller's checks run and
  // fail instead of crashing.
  if (!python) ADD_FAILURE() << "python3 is needed";
  if (!python) return json();
  auto run = platform::runCapture(*python, {"-c", script, eml.string(), pdf.string()}, 30s);
  // If the program failed to start or exited non-zero, the error text is reported instead of
  // parsing the output.
  if (!run || run.value().exitCode != 0) {
    ADD_FAILURE() << (run ? run.value().err : run.error().message);
    return json();
  }
  return json::parse(run.value().out);
}

TEST(MailMessage, ParsesWithPythonsEmailPackage) {
  testsupport::TempDir tmp;
  std::string pdf = testsupport::tinyPdf();
  // The i * 7 values wrap modulo 256 when cast to char, giving 300 binary bytes that make the
  // attachment span several base64 lines.
  for (int i = 0; i < 300; ++i) pdf += static_cast<char>(i * 7);  // binary bytes and several lines
  testsupport::writeFile(tmp / "in.pdf", pdf);
  struct Case {
    const char* pageName;
    const char* attachment;
    const char* subject;
  } cases[] = {
      {"rapport annuel", "rapport annuel.pdf", "rapport annuel"},
      {"Facture n°12 – été 2024, reçue après la réunion du comité.PDF",
       "Facture n°12 – été 2024, reçue après la réunion du comité.PDF",
       "Facture n°12 – été 2024, reçue après la réunion du comité"},
  };
  for (const auto& c : cases) {
    std::string name = mail::attachName(c.pageName);
    ASSERT_EQ(name, c.attachment);
    std::string boundary = mail::makeBoundary();
    // The boundary has a fixed prefix and 36 characters in all.
    ASSERT_EQ(boundary.size(), 36u);
    ASSERT_EQ(boundary.rfind("----Ondrafel", 0), 0u);
    std::string msg = mail::buildMessage(name, pdf, boundary);

    // CR LF only, and every base64 line 76 characters but the last.
    for (size_t i = 0; i < msg.size(); ++i) {
      if (msg[i] == '\n') ASSERT_TRUE(i > 0 && msg[i - 1] == '\r') << "bare LF at " << i;
      if (msg[i] == '\r') ASSERT_TRUE(i + 1 < msg.size() && msg[i + 1] == '\n') << "bare CR at " << i;
    }
    ASSERT_TRUE(msg.ends_with("\r\n--" + boundary + "--\r\n"));
    // The attachment body starts after the blank line that follows the Content-Disposition header
    // and runs up to the closing boundary.
    size_t body = msg.find("Content-Disposition");
    body = msg.find("\r\n\r\n", body) + 4;
    size_t end = msg.find("--" + boundary + "--");
    std::vector<size_t> lengths;
    // Each step records the length of one line ending in CR LF; the last one ends just before the
    // closing delimiter.
    for (size_t at = body; at < end;) {
      size_t eol = msg.find("\r\n", at);
      lengths.push_back(eol - at);
      at = eol + 2;
    }
    // More than one line proves the wrapping was exercised.
    ASSERT_GT(lengths.size(), 1u);
    for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 76u);
    EXPECT_LE(lengths.back(), 76u);
    EXPECT_EQ(msg.find("To:"), std::string::npos);

    testsupport::writeFile(tmp / "m.eml", msg);
    json p = parsedByPython(tmp / "m.eml", tmp / "in.pdf");
    EXPECT_EQ(p["type"], "multipart/mixed");
    EXPECT_EQ(p["boundary"], boundary);
    EXPECT_EQ(p["subject"], c.subject);
    EXPECT_EQ(p["parts"], json::array({"text/plain", "application/pdf"}));
    EXPECT_EQ(p["text"], "");
    EXPECT_EQ(p["filename"], name);
    EXPECT_EQ(p["disposition"], "attachment");
    // The decoded attachment must hash the same as the file on disk, so base64 round-trips every
    // byte.
    EXPECT_EQ(p["payload"], p["posted"]);
    // Any defect Python reports fails the test and prints the full dump.
    EXPECT_EQ(p["defects"], json::array()) << p.dump();
  }
}
