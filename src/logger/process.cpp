#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "logger/logger.h"

namespace quorvel::logger {

void EndProcess(int status) {
  detail::RunEndHook(status);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace quorvel::logger
