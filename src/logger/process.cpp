#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "logger/logger.h"

namespace quorvel::logger {

std::string SysError(std::string_view op, std::string_view path, int errnum) {
  char buffer[256];
  // GNU strerror_r: returns a pointer to the text, which may or may not be `buffer`.
  std::string reason = strerror_r(errnum, buffer, sizeof buffer);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += reason;
  return text;
}

void EndProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace quorvel::logger
