#include "serve/report_writer.h"

#include <fcntl.h>

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>

#include <re2/re2.h>

#include "logger/logger.h"

namespace quorvel::serve {
namespace {

int report_fd = -1;

// Workers log and may end the process while others log: one whole record per write.
void Send(const std::string& record) {
  static std::mutex* mutex = new std::mutex;  // never destroyed: threads outlive statics
  std::lock_guard lock(*mutex);
  logger::WriteToFd(report_fd, record);
}

void SendError(const BuildError& error) {
  Send(EncodeRecord({kErrorRecord, error.message, error.file, std::to_string(error.line),
                     std::to_string(error.column), error.sender}));
}

void OnRecord(const logger::Record& record) {
  if (record.ends_process) {
    SendError(ErrorFromMessage(std::string(record.message)));
    return;
  }
  Send(EncodeRecord(
      {kLogRecord, std::to_string(static_cast<int>(record.level)), record.prefix, record.message}));
}

}  // namespace

bool ReportingToServer() {
  return report_fd >= 0;
}

void ReportToServer() {
  const char* value = std::getenv(kReportFdVariable);
  if (value == nullptr) return;
  char* end = nullptr;
  long fd = std::strtol(value, &end, 10);
  if (*value == '\0' || *end != '\0' || fd < 3 || fd > 1'000'000 || fcntl(fd, F_GETFD) < 0) {
    return;
  }
  report_fd = static_cast<int>(fd);
  fcntl(report_fd, F_SETFD, FD_CLOEXEC);  // for this build alone, not what it runs
  logger::SetRecordSink(OnRecord);
  logger::SetEndHook([](int status) {
    Send(EncodeRecord({kEndRecord, std::to_string(status), logger::GetPrefix()}));
  });
}

void ReportBrokenLinks(const std::vector<LinkWarning>& links) {
  for (const auto& link : links)
    Send(EncodeRecord({kLinkRecord, link.page, link.link, link.reason}));
}

BuildError ErrorFromMessage(std::string message) {
  BuildError error;
  static const RE2 kEngine(
      R"(\[Error \(where: ([^)]*)\)(?: in ([^|\]]+?))?(?: \| Line (\d{1,9}) Col (\d{1,9}))?(?: near |\]))");
  static const RE2 kQuoted(R"('([^']+)')");
  static const RE2 kLine(R"((?i)\bline (\d{1,9})\b)");
  std::string line;
  std::string column;
  if (RE2::PartialMatch(message, kEngine, &error.sender, &error.file, &line, &column)) {
    std::from_chars(line.data(), line.data() + line.size(), error.line);
    std::from_chars(column.data(), column.data() + column.size(), error.column);
  } else {
    RE2::PartialMatch(message, kQuoted, &error.file);
    RE2::PartialMatch(message, kLine, &error.line);
  }
  error.message = std::move(message);
  return error;
}

}  // namespace quorvel::serve
