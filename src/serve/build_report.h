// What a build process run by the server tells it besides its exit status, on a pipe of its
// own that the environment variable QUORVEL_SERVE_REPORT_FD names to the build: its log
// records, the files it produced, the error that ended it, the broken links of its link
// check, and how each build ended. The process stays after a good build and waits for
// changes on a second pipe (QUORVEL_SERVE_COMMAND_FD): the changed paths, then the request
// to build, which it answers with a report as before, or with "full" and its end when the
// change needs a build in a new process. One record per line, its fields separated by tabs,
// with backslash, tab and line break escaped, so that no text can forge a record.
//
// Pure functions and value types; the build's side is report_writer.h, the server's
// report_reader.h.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::serve {

inline constexpr char kReportFdVariable[] = "QUORVEL_SERVE_REPORT_FD";
inline constexpr char kCommandFdVariable[] = "QUORVEL_SERVE_COMMAND_FD";

// The kinds of record, the first field of each.
inline constexpr std::string_view kLogRecord = "log";      // level, prefix, message
inline constexpr std::string_view kErrorRecord = "error";  // message, file, line, column, sender
inline constexpr std::string_view kLinkRecord = "link";    // page, link, reason
inline constexpr std::string_view kEndRecord = "end";      // exit status, log prefix
inline constexpr std::string_view kWroteRecord = "wrote";  // a file or directory produced
inline constexpr std::string_view kFullRecord = "full";    // needs a new process; it ends
// From the server to a build process that stays.
inline constexpr std::string_view kChangeRecord = "change";  // a changed path
inline constexpr std::string_view kBuildRecord = "build";    // build now, at this log level

// What a failed build reports; `line` and `column` are 0 when unknown, `sender` is the
// template engine's part that failed ("parser", "filter:json"), empty for other errors.
struct BuildError {
  std::string message;
  std::string file;
  int line = 0;
  int column = 0;
  std::string sender;
};

// A broken link that the link check of a build found; the build still counts as good.
struct LinkWarning {
  std::string page;
  std::string link;
  std::string reason;
};

// One record, its line break included.
std::string EncodeRecord(std::initializer_list<std::string_view> fields);
// The fields of one record given without its line break.
std::vector<std::string> DecodeRecord(std::string_view line);

}  // namespace quorvel::serve
