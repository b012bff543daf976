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

// How the run ends when an error ends it; see Error::ending.
enum class Ending : unsigned char {
  kNone,       // not decided: the caller words the message and decides what the error means
  kExit,       // logged at ERROR, exit status 1
  kAbort,      // logged at CRITICAL, exit status 2: a condition that should not occur
  kPlainLine,  // a date-stamped line outside the leveled log, exit status 2
};

// What a failing operation answers. `sender` names the source when there is one
// ("filter:json"). `file`, `line` and `column` are the place the error names, when it names
// one (the template engine fills them where it reports; line and column are 1-based, 0 when
// unknown); they travel with the error so that nobody has to read them back out of the text.
//
// An error with an `ending` is final: its message is the whole text of the run's last log
// line, worded by the code that met the failure. Every caller hands a final error up
// unchanged to the code that owns the step of the run, which logs it and ends the process.
struct Error {
  std::string sender;
  std::string message;
  std::string file;
  int line = 0;
  int column = 0;
  Ending ending = Ending::kNone;

  bool final() const { return ending != Ending::kNone; }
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

// A final error with `message`, ending as `ending`, with the sender and place of `cause` when
// there is one.
inline Error Final(Ending ending, std::string message, const Error* cause = nullptr) {
  Error e;
  if (cause) {
    e.sender = cause->sender;
    e.file = cause->file;
    e.line = cause->line;
    e.column = cause->column;
  }
  e.message = std::move(message);
  e.ending = ending;
  return e;
}

// `e` naming `file` as its place, unless it names a place already: the innermost wins.
inline Error InFile(Error e, std::string file) {
  if (e.file.empty()) e.file = std::move(file);
  return e;
}

}  // namespace base
