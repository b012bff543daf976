// Error values of the template engine and a small Result<T> (C++20 has no std::expected).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tmpl {

// What a filter, a function or the engine answers when it fails. `sender` names the
// source ("filter:json"); the engine adds file, line, column and token when it reports it.
struct Error {
  std::string sender;
  std::string message;
};

template <class T>
class Result {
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
struct Status {
  Status() = default;
  Status(Error e) : error_(std::move(e)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

inline Error MakeError(std::string sender, std::string message) {
  return Error{std::move(sender), std::move(message)};
}

}  // namespace tmpl
