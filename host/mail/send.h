// Handing a PDF to the user's mail program as a new, unsent message.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ondrafel::mail {

// Writes the PDF as `attachName` into a new private folder "mail-<n>" of `cacheDir` and opens a
// draft with it in the mail program; when there is none (or it cannot start), writes the message
// file into a second such folder and opens it with the desktop's program for e-mail messages.
// Folders are kept afterwards: the mail program may still read them. The error of the last step
// tried is returned (no program for messages, a folder or file that cannot be written).
Status sendEmail(const std::filesystem::path& cacheDir, const std::string& attachName, std::string_view pdf);

// Writes the message file "<subject>.eml" into a new private folder of `cacheDir` and opens it with
// the desktop's program for e-mail messages.
Status sendEmailEml(const std::filesystem::path& cacheDir, const std::string& attachName,
                    std::string_view pdf);

}  // namespace ondrafel::mail
