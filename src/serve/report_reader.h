// The server's side of a build's report (see build_report.h): relays the build's log into
// the server's log as it comes, with the output directory's paths in place of the staging
// directory's, and keeps what the build ended with.
//
// One reader per build, on the rebuild thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serve/build_report.h"

namespace quorvel::serve {

// What a build ended with.
struct BuildOutcome {
  bool ok = false;
  bool needs_full = false;            // the process that stayed cannot build the change
  BuildError error;                   // when not ok, nor needs_full
  std::vector<LinkWarning> warnings;  // broken links of a good build
  std::string counters;               // the build's last log prefix ("  9/  9: "), or empty
  std::vector<std::string> produced;  // below the staging directory, relative and cleaned
};

class ReportReader {
 public:
  // The build writes into `staging_dir`; its texts name `out_dir` (as the user gave it)
  // instead.
  ReportReader(std::string staging_dir, std::string out_dir)
      : staging_dir_(std::move(staging_dir)), out_dir_(std::move(out_dir)) {}

  // One record, without its line break; log records are written to the log at once.
  void AddRecord(std::string_view line);
  // One line the build wrote to its standard error outside the log (a crash, say), without
  // its line break; written to the log's standard error at once.
  void AddOutput(std::string_view line);

  // Whether the build's end record came: a process that stays ends no other way.
  bool Ended() const { return end_status_.has_value(); }
  // Whether the build ended well and its process stays for changes.
  bool Stays() const { return end_status_ == 0 && !full_; }

  // What the build ended with: given the process's wait status (as waitpid answers it)
  // when it ended, else from its end record.
  BuildOutcome Finish(std::optional<int> wait_status);

  // `text` with the staging directory's path replaced by the output directory's.
  std::string Shown(std::string_view text) const;

 private:
  std::string staging_dir_;
  std::string out_dir_;
  std::optional<BuildError> error_;
  std::vector<LinkWarning> warnings_;
  std::string counters_;
  std::string last_output_;
  std::optional<int> end_status_;
  bool full_ = false;
  std::vector<std::string> produced_;
};

}  // namespace quorvel::serve
