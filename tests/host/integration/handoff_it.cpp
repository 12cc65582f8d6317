// Hand-offs to the desktop through the real binary: e-mail and links, with a mail program, xdg-mime
// and xdg-open faked on PATH that record the arguments they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "support/host_process.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A shell script in `bin` that writes its arguments, NUL-separated, to `<rec>/<name>.args`.
void fakeRecorder(const fs::path& bin, const fs::path& rec, const std::string& name,
                  const std::string& extra = "") {
  // The record path without extension: the script writes `<out>.tmp` and then renames it to
  // `<out>.args`.
  std::string out = (rec / name).string();
  // Writing to a temporary file and moving it into place means `recorded`, which polls for the
  // `.args` file, never reads a half-written list. `extra` runs before the recording, so the
  // xdg-mime fake can print a default program on its standard output. printf '%s\0' repeats its
  // format for each argument, so every argument, including empty ones and ones with spaces or
  // quotes, ends in one NUL.
  writeFile(bin / name, "#!/bin/sh\n" + extra + "printf '%s\\0' \"$@\" > '" + out + ".tmp' && /bin/mv '" +
                            out + ".tmp' '" + out + ".args'\n");
  // owner_all replaces the mode with read, write and execute for the owner, which is enough for
  // the host, run by the same user, to execute the script.
  fs::permissions(bin / name, fs::perms::owner_all);
}

// The recorded arguments, waiting up to 5 s for a program started without waiting; nullopt if none.
std::optional<std::vector<std::string>> recorded(const fs::path& rec, const std::string& name,
                                                 bool wait = true) {
  fs::path f = rec / (name + ".args");
  // 250 polls of 20 ms make the 5 s limit. With `wait` false the loop never runs, so a missing
  // file means at once that nothing was recorded.
  for (int i = 0; i < 250 && wait && !fs::exists(f); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!fs::exists(f)) return std::nullopt;
  std::string raw = readFile(f);
  std::vector<std::string> args;
  // Splits on NUL. For example "a\0b\0" gives {"a", "b"}: each argument is followed by a NUL, so
  // the last find lands on the final byte and `at` then equals raw.size().
  for (size_t at = 0; at < raw.size();) {
    size_t nul = raw.find('\0', at);
    args.push_back(raw.substr(at, nul - at));
    at = nul + 1;
  }
  return args;
}

std::vector<fs::path> mailFolders(const fs::path& cache) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(cache))
    if (e.path().filename().string().rfind("mail-", 0) == 0) out.push_back(e.path());
  return out;
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Keeps only the permission bits, so the tests can compare against 0700 or 0600 without the
  // file-type bits.
  return st.st_mode & 0777;
}

std::string percentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a '%' with two more characters after it is decoded. For example, "%20" at position i
    // becomes one space and i skips both hex digits.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct MailHost {
  TempDir tmp;
  HostProcess proc;
  // Declared after `tmp`, so these initialisers run once tmp exists. The host's cache is looked
  // for under tmp/data, the data folder given at launch.
  fs::path bin = tmp / "bin", rec = tmp / "rec", cache = tmp / "data" / "cache";
  // `mimeDefault`: what the fake xdg-mime prints for message/rfc822 (nothing: no program set).
  MailHost(bool thunderbird, const std::string& mimeDefault = "mail.desktop") {
    fs::create_directories(bin);
    fs::create_directories(rec);
    if (thunderbird) fakeRecorder(bin, rec, "thunderbird");
    fakeRecorder(bin, rec, "xdg-open");
    // With an empty mimeDefault the fake prints nothing, which the host is expected to treat as no
    // program set for message/rfc822.
    fakeRecorder(bin, rec, "xdg-mime", mimeDefault.empty() ? "" : "echo " + mimeDefault + "\n");
    HostLaunch l;
    l.dataDir = tmp / "data";
    // Only the fakes: no real mail program or opener can be reached.
    l.env["PATH"] = bin.string();
    proc = startHost(l);
  }
  httplib::Result post(const std::string& name, const std::string& body) {
    // The name goes through the host's own percentEncode, so backslashes, apostrophes and accents
    // reach the query intact.
    return proc.client().Post("/api/email?name=" + percentEncode(name), body, "application/pdf");
  }
};

}  // namespace

TEST(Mail, WithoutMailProgramTheMessageFileGoesToTheDesktopsOpener) {
  MailHost h(false);
  std::string pdf = tinyPdf();
  // A Windows-style path with a trailing space. The expected file name shows the host keeps only
  // the last component, drops the trailing space and adds ".eml".
  auto r = h.post("C:\\Docs\\Facture d'été ", pdf);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204) << r->body;
  auto args = recorded(h.rec, "xdg-open");
  ASSERT_TRUE(args);
  ASSERT_EQ(args->size(), 1u);
  fs::path eml = (*args)[0];
  EXPECT_EQ(eml.filename(), "Facture d'été.eml");
  std::string msg = readFile(eml);
  // The message must open with the MIME header and then a subject in encoded-word base64 form,
  // since the name is not ASCII.
  EXPECT_EQ(msg.rfind("MIME-Version: 1.0\r\nSubject: =?UTF-8?b?", 0), 0u) << msg.substr(0, 80);
  EXPECT_NE(msg.find("filename=\"Facture d'été.pdf\"\r\n"), std::string::npos);
  // The PDF alone in a first folder, the message in a second one: both private.
  auto folders = mailFolders(h.cache);
  ASSERT_EQ(folders.size(), 2u);
  for (const auto& f : folders) {
    EXPECT_EQ(modeOf(f), 0700u) << f;
    for (const auto& e : fs::directory_iterator(f)) EXPECT_EQ(modeOf(e.path()), 0600u) << e.path();
  }
  EXPECT_EQ(modeOf(eml), 0600u);
  // Directory order is unspecified, so the PDF folder is whichever of the two does not hold the
  // .eml.
  fs::path pdfFolder = folders[0] == eml.parent_path() ? folders[1] : folders[0];
  EXPECT_EQ(readFile(pdfFolder / "Facture d'été.pdf"), pdf);
}

TEST(Mail, NoProgramForMessagesIsAnErrorNotASuccess) {
  MailHost h(false, "");
  auto r = h.post("rapport", tinyPdf());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_NE(r->body.find("message/rfc822"), std::string::npos) << r->body;
  // With wait false the check happens at once, instead of spending 5 s on a file that must never
  // appear.
  EXPECT_FALSE(recorded(h.rec, "xdg-open", false));
}

TEST(Mail, MailProgramGetsTheAttachmentAsOneFileUrl) {
  struct Case {
    const char* name;
    const char* file;
    bool subject;  // a subject with a quote or a comma could add fields: left out
  } cases[] = {{"Rapport annuel", "Rapport annuel.pdf", true}, {"l'été, 2024.PDF", "l'été, 2024.PDF", false}};
  for (const auto& c : cases) {
    MailHost h(true);
    // Appending the name makes each case's content distinct, so a file from the wrong case would
    // be caught.
    std::string pdf = tinyPdf() + c.name;
    auto r = h.post(c.name, pdf);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204) << r->body;
    auto args = recorded(h.rec, "thunderbird");
    ASSERT_TRUE(args);
    ASSERT_EQ(args->size(), 2u);
    EXPECT_EQ((*args)[0], "-compose");
    const std::string& fields = (*args)[1];
    std::string attachment = fields;
    if (c.subject) {
      std::string prefix = "subject='" + std::string(c.name) + "',";
      ASSERT_EQ(fields.rfind(prefix, 0), 0u) << fields;
      attachment = fields.substr(prefix.size());
    } else {
      EXPECT_EQ(fields.find("subject"), std::string::npos) << fields;
    }
    ASSERT_EQ(attachment.rfind("attachment='file:///", 0), 0u) << fields;
    ASSERT_EQ(attachment.back(), '\'');
    std::string url = attachment.substr(12, attachment.size() - 13);
    // Percent-encoded: nothing in it can end the quoted value or start another field.
    EXPECT_EQ(url.find_first_of("' ,"), std::string::npos) << url;
    fs::path file = percentDecode(url.substr(7));
    EXPECT_EQ(file.filename(), c.file);
    EXPECT_EQ(readFile(file), pdf);
    // Unlike the opener path, this leaves only one folder: the PDF, with no message file.
    EXPECT_EQ(mailFolders(h.cache).size(), 1u);
    EXPECT_FALSE(recorded(h.rec, "xdg-open", false));
  }
}

TEST(Mail, RefusesOtherMethodsAndEmptyBodies) {
  MailHost h(false);
  auto get = h.proc.client().Get("/api/email?name=a");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->body, "method\n");
  auto empty = h.post("a", "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 400);
  EXPECT_EQ(empty->body, "bad body\n");
  // Neither refused request may leave a mail folder behind.
  EXPECT_TRUE(mailFolders(h.cache).empty());
}

TEST(OpenUrl, EachAcceptedAddressReachesTheOpenerAsOneArgument) {
  MailHost h(false);
  auto post = [&](const std::string& body) {
    return h.proc.client().Post("/api/openurl", body, "text/plain");
  };
  // Refused first: none of them may reach the opener.
  for (const char* bad :
       {"javascript:alert(1)", "file:///etc/passwd", "http://exemple.fr/a b", "https://a.fr/\t--x",
        "mailto:ana@exemple.fr?attach=/home/ana/.ssh/id_rsa", "--help", ""}) {
    // The refused set covers a script scheme, a file scheme, whitespace inside the link, a tab
    // before option-like text, a mailto with attach, a leading dash and an empty body.
    auto r = post(bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
    EXPECT_EQ(r->body, "unsupported link\n") << bad;
  }
  // Checked after all seven requests, so a single accidental call to the opener would show here.
  EXPECT_FALSE(recorded(h.rec, "xdg-open", false));
  struct Case {
    const char* body;
    const char* arg;
  } cases[] = {
      {"  HTTPS://Exemple.fr/a?b=c&d=$(id);e  \n", "HTTPS://Exemple.fr/a?b=c&d=$(id);e"},
      {"mailto:ana@exemple.fr?subject=Bonjour%20%C3%A0%20toi&body='x'",
       "mailto:ana@exemple.fr?subject=Bonjour%20%C3%A0%20toi&body='x'"},
  };
  for (const auto& c : cases) {
    // Removing the previous record makes `recorded` wait for this request's own file.
    fs::remove(h.rec / "xdg-open.args");
    auto r = post(c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204) << r->body;
    // The optional equals the vector only if a record exists and holds exactly one argument. The
    // first case shows surrounding blanks are trimmed, while the case and the shell characters are
    // kept.
    EXPECT_EQ(recorded(h.rec, "xdg-open"), std::vector<std::string>{c.arg});
  }
  auto get = h.proc.client().Get("/api/openurl");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->body, "method\n");
}

TEST(OpenUrl, NoOpenerIsAnError) {
  MailHost h(false);
  // Removing the fake after start leaves no xdg-open on PATH, and the host is expected to name it
  // in its 500 body.
  fs::remove(h.bin / "xdg-open");
  auto r = h.proc.client().Post("/api/openurl", "https://exemple.fr/", "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_NE(r->body.find("xdg-open"), std::string::npos) << r->body;
}
