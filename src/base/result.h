// Errors as values, the bottom of every folder: an operation that can fail answers a
// Status or a Result<T> instead of ending the process or throwing; the code that owns a
// step of the run decides what a failure means. C++20 has no std::expected.
//
// Depends on the standard library alone, so that the stand-alone libraries (the template
// engine, imaging, the script interpreters) can use it and still be published on their own.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace base {

// What a failing operation answers. `sender` names the source when there is one
// ("filter:json"); the template engine adds file, line, column and token when it reports it.
struct Error {
  std::string sender;
  std::string message;
};

// A value of T, or the error that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}
  Result(Error error) : data_(std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(data_); }
  T& value() & { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  const Error& error() const { return std::get<1>(data_); }

 private:
  std::variant<T, Error> data_;
};

// A result without a value: ok, or an error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : error_(std::move(e)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

// An error with the given text and no sender.
inline Error Fail(std::string message) {
  return Error{std::string(), std::move(message)};
}

}  // namespace base
