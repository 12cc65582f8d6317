// The name under which a document travels as an attachment. Pure.
#pragma once

#include <string>

namespace ondrafel::mail {

// The page's name made into a plain file name: trimmed, last path element only (either slash), the
// characters < > : " / \ | ? * and controls below 32 turned into '-', "document" when nothing is
// left, ".pdf" appended unless it already ends so (any case). Never empty.
std::string attachName(const std::string& name);
// The attachment name without its extension (from its last '.').
std::string subjectOf(const std::string& attachName);

}  // namespace ondrafel::mail
