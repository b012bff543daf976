#include "serve/report_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <mutex>
#include <string>

#include "helper/produced.h"
#include "logger/logger.h"

namespace quorvel::serve {
namespace {

int report_fd = -1;
int command_fd = -1;

// The descriptor the environment variable `name` names, when it is open; else -1.
int FdFrom(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return -1;
  char* end = nullptr;
  long fd = std::strtol(value, &end, 10);
  if (*value == '\0' || *end != '\0' || fd < 3 || fd > 1'000'000 || fcntl(fd, F_GETFD) < 0) {
    return -1;
  }
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);  // for this build alone, not what it runs
  return static_cast<int>(fd);
}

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
    BuildError error{std::string(record.message)};
    if (const base::Error* cause = record.error) {
      error.file = cause->file;
      error.line = cause->line;
      error.column = cause->column;
      error.sender = cause->sender;
    }
    SendError(error);
    return;
  }
  Send(EncodeRecord(
      {kLogRecord, std::to_string(static_cast<int>(record.level)), record.prefix, record.message}));
}

}  // namespace

bool ReportingToServer() {
  return report_fd >= 0;
}

bool KeptByServer() {
  return command_fd >= 0;
}

namespace {

// The end of a build with its exit status, and the counters of its last line.
void SendEnd(int status) {
  Send(EncodeRecord({kEndRecord, std::to_string(status), logger::GetPrefix()}));
}

}  // namespace

void ReportToServer() {
  report_fd = FdFrom(kReportFdVariable);
  if (report_fd < 0) return;
  command_fd = FdFrom(kCommandFdVariable);
  logger::SetRecordSink(OnRecord);
  logger::SetEndHook(SendEnd);
  helper::SetProducedObserver([](const std::string& path) {
    Send(EncodeRecord({kWroteRecord, path}));
  });
}

void ReportBuildEnd() {
  SendEnd(0);
}

void ReportNeedsFullBuild() {
  Send(EncodeRecord({kFullRecord}));
}

std::optional<ChangeBatch> NextChanges() {
  static std::string pending;  // what was read past the last whole record
  ChangeBatch batch;
  for (;;) {
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::vector<std::string> fields = DecodeRecord(std::string_view(pending).substr(0, end));
      pending.erase(0, end + 1);
      fields.resize(2);
      if (fields[0] == kChangeRecord) {
        batch.paths.push_back(std::move(fields[1]));
      } else if (fields[0] == kBuildRecord) {
        batch.log_level = std::move(fields[1]);
        return batch;
      }
    }
    char buffer[4096];
    ssize_t n = read(command_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    pending.append(buffer, static_cast<size_t>(n));
  }
}

void ReportBrokenLinks(const std::vector<LinkWarning>& links) {
  for (const auto& link : links)
    Send(EncodeRecord({kLinkRecord, link.page, link.link, link.reason}));
}

}  // namespace quorvel::serve
