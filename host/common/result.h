// Errors travel as values up to the HTTP handlers, which turn them into a status and a short text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ondrafel {

enum class ErrCode {
  NotFound,     // the thing asked for does not exist
  BadInput,     // the caller's data is unusable
  TooLarge,     // a body went past its endpoint's limit
  Io,           // the system refused a read or a write
  Unavailable,  // a program or facility this needs is missing
  Cancelled,    // the user said no
  Failed,       // an outside program ran and failed
};

struct Error {
  ErrCode code;
  std::string message;
};

// A value or an Error. Small on purpose: ok(), value(), error().
template <class T>
struct Result {
  std::variant<T, Error> v;

  Result(T value) : v(std::move(value)) {}
  Result(Error e) : v(std::move(e)) {}

  bool ok() const { return v.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v); }
  const T& value() const { return std::get<0>(v); }
  const Error& error() const { return std::get<1>(v); }
};

// For operations that return nothing but may fail.
struct Ok {};
using Status = Result<Ok>;

inline Error err(ErrCode code, std::string message) { return Error{code, std::move(message)}; }

}  // namespace ondrafel
