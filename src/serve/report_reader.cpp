/*
 * Reads one build's report records and its stray standard-error lines. Log records are relayed at
 * once. The first error, the link warnings, the written paths below the staging directory, a
 * full-build request, and the end status and counters are all collected. Paths are rewritten from
 * the staging directory to the output directory. Finish turns what was collected, plus the wait
 * status, into a BuildOutcome. It moves the warnings and the produced list out, so it is called
 * once per reader.
 */
#include "serve/report_reader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <charconv>

#include "helper/path_clean.h"
#include "logger/logger.h"

namespace quorvel::serve {
namespace {

// What is kept of one text: a runaway message must not grow without end.
constexpr size_t kMaxText = 16 * 1024;

int Number(std::string_view text) {
  int value = 0;
  // When parsing fails, `value` stays 0, so an empty or non-numeric field reads as 0. A field such
  // as "12x" reads as 12.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

}  // namespace

std::string ReportReader::Shown(std::string_view text) const {
  std::string shown;
  size_t start = 0;
  for (size_t at; (at = text.find(staging_dir_, start)) != std::string_view::npos;) {
    size_t end = at + staging_dir_.size();
    // The path is replaced only when it ends at a name boundary. With staging "/s/st", "/s/st/a"
    // becomes the output path plus "/a", but "/s/st2" is copied unchanged.
    bool whole = end == text.size() || !IsNameChar(text[end]);
    shown.append(text.substr(start, at - start)).append(whole ? out_dir_ : staging_dir_);
    start = end;
  }
  return shown.append(text.substr(start));
}

void ReportReader::AddRecord(std::string_view line) {
  std::vector<std::string> fields = DecodeRecord(line);
  for (auto& field : fields) {
    if (field.size() > kMaxText) field.resize(kMaxText);
  }
  // Missing fields are padded with empty strings, so indices 0 to 5 are always valid; extra fields
  // are dropped.
  fields.resize(6);  // a record cut short reads as empty fields
  const std::string& kind = fields[0];
  if (kind == kLogRecord) {
    int level = Number(fields[1]);
    // A level outside the logger's range is not relayed.
    if (level < 0 || level > static_cast<int>(logger::Level::kDebug)) return;
    logger::Relay(static_cast<logger::Level>(level), Shown(fields[2] + fields[3]));
  } else if (kind == kErrorRecord) {
    // Two threads may fail at once: the first error reported is the one shown.
    if (!error_) {
      error_ = BuildError{Shown(fields[1]), Shown(fields[2]), Number(fields[3]), Number(fields[4]),
                          fields[5]};
    }
  } else if (kind == kLinkRecord) {
    warnings_.push_back({Shown(fields[1]), fields[2], fields[3]});
  } else if (kind == kWroteRecord) {
    // Only what lies in the staging directory is the site's.
    const std::string& path = fields[1];
    // The path must lie strictly below the staging directory. With staging "/s/st",
    // "/s/st/a/b.html" yields "a/b.html", while "/s/st" and "/s/stx/a" are ignored.
    if (path.size() > staging_dir_.size() + 1 && path.starts_with(staging_dir_) &&
        path[staging_dir_.size()] == '/') {
      produced_.push_back(helper::CleanPath(path.substr(staging_dir_.size() + 1)));
    }
  } else if (kind == kFullRecord) {
    full_ = true;
  } else if (kind == kEndRecord) {
    end_status_ = Number(fields[1]);
    counters_ = fields[2];
  }
}

void ReportReader::AddOutput(std::string_view line) {
  logger::WriteToFd(STDERR_FILENO, Shown(line) + "\n");
  if (!line.empty()) last_output_ = line.substr(0, kMaxText);
}

BuildOutcome ReportReader::Finish(std::optional<int> wait_status) {
  BuildOutcome outcome;
  outcome.counters = counters_;
  outcome.needs_full = full_;
  outcome.produced = std::move(produced_);
  if (wait_status) {
    // Without a wait status, a missing end record compares unequal to 0, so the outcome is not ok.
    outcome.ok = WIFEXITED(*wait_status) && WEXITSTATUS(*wait_status) == 0;
  } else {
    outcome.ok = end_status_ == 0;
  }
  // A full-build request is never ok and carries neither error nor warnings.
  outcome.ok = outcome.ok && !full_;
  if (full_) return outcome;
  if (outcome.ok) {
    outcome.warnings = std::move(warnings_);
  } else if (error_) {
    outcome.error = std::move(*error_);
  } else if (!last_output_.empty()) {
    // Ended outside the log (a crash): what it wrote last says most.
    outcome.error.message = Shown(last_output_);
  } else if (wait_status && WIFSIGNALED(*wait_status)) {
    outcome.error.message =
        "the build was ended by signal " + std::to_string(WTERMSIG(*wait_status));
  } else {
    // With no wait status and no end record, the status shown is 1.
    const int status = wait_status ? WEXITSTATUS(*wait_status) : end_status_.value_or(1);
    outcome.error.message = "the build ended with exit status " + std::to_string(status);
  }
  return outcome;
}

}  // namespace quorvel::serve
