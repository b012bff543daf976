#include "serve/build_log.h"

#include <sys/wait.h>

#include <re2/re2.h>

namespace quorvel::serve {
namespace {

// What is kept of one message: a runaway log line must not grow without end.
constexpr size_t kMaxText = 16 * 1024;

// The line without the terminal's colour sequences.
std::string WithoutColour(std::string_view line) {
  std::string plain;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = i + 2;
      while (end < line.size() && !(line[end] >= '@' && line[end] <= '~')) ++end;
      i = end;
      continue;
    }
    plain += line[i];
  }
  return plain;
}

void Append(std::string& text, std::string_view more) {
  if (text.size() < kMaxText) text.append(more.substr(0, kMaxText - text.size()));
}

}  // namespace

bool BuildLog::Add(std::string_view raw) {
  std::string line = WithoutColour(raw);
  if (!line.empty()) {
    last_line_.clear();
    Append(last_line_, line);
  }
  // "2024-01-02 03:04:05.678 ▶ ERRO 01a 0/ 0: message": the tag after the arrow, then
  // the record number, then the progress prefix (absent in the logger's own abort).
  static const RE2 kHeader(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \x{25b6} ([A-Z]{4}) [0-9a-f]+ )"
      R"((?:\s*\d+/\s*\d+: )?(.*)$)");
  // A template that does not parse is reported outside the leveled log, on a line of its
  // own with a date stamp, and ends the build.
  static const RE2 kStamped(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (.*)$)");
  std::string tag;
  std::string message;
  if (RE2::FullMatch(line, kStamped, &message)) {
    in_error_ = true;
    error_.clear();
    Append(error_, message);
    return false;
  }
  if (!RE2::FullMatch(line, kHeader, &tag, &message)) {
    // A line without a header continues the message before it.
    if (in_error_) {
      Append(error_, "\n");
      Append(error_, line);
      return false;
    }
    return true;
  }
  in_error_ = tag == "ERRO" || tag == "CRIT";
  if (!in_error_) return true;
  error_.clear();
  Append(error_, message);
  return false;
}

BuildError BuildLog::Error(int wait_status) const {
  BuildError error;
  if (!error_.empty()) {
    error.message = error_;
  } else if (!last_line_.empty()) {
    error.message = last_line_;
  } else if (WIFSIGNALED(wait_status)) {
    error.message = "the build was ended by signal " + std::to_string(WTERMSIG(wait_status));
  } else {
    error.message = "the build ended with exit status " + std::to_string(WEXITSTATUS(wait_status));
  }
  FindErrorPlace(error);
  return error;
}

void FindErrorPlace(BuildError& error) {
  static const RE2 kEngine(R"( in ([^|\]]+?) \| Line (\d+))");
  static const RE2 kQuoted(R"('([^']+)')");
  static const RE2 kLine(R"((?i)\bline (\d+))");
  if (RE2::PartialMatch(error.message, kEngine, &error.file, &error.line)) return;
  RE2::PartialMatch(error.message, kQuoted, &error.file);
  RE2::PartialMatch(error.message, kLine, &error.line);
}

}  // namespace quorvel::serve
