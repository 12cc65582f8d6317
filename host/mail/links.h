// Which addresses of a document or the page may be handed to the desktop. Pure.
#pragma once

#include <optional>
#include <string>

namespace ondrafel::mail {

// The address, trimmed of surrounding white space, when it may be opened outside: an http or https
// address with a host, or a mailto address, with no white space or control character inside, and a
// mailto address asking for no attached file ("attach" or "attachment" parameters, in any case or
// percent-encoding). nullopt otherwise.
std::optional<std::string> checkedLink(const std::string& text);

}  // namespace ondrafel::mail
