// The Range header of a request for a file: the server honours one byte range and answers
// anything else with the whole file, so that an answer is never larger than the file
// however many ranges a request lists.
//
// Pure: any thread may call it.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace quorvel::serve {

struct RangeAnswer {
  enum class Kind {
    kWhole,          // no range, several, another unit or a malformed one: the whole file
    kPart,           // `offset` and `length` lie inside the file
    kUnsatisfiable,  // the range starts at or after the end of the file
  } kind = Kind::kWhole;
  off_t offset = 0;
  off_t length = 0;
};

// What `header` (the Range header's value, empty when there is none) asks of a file of
// `size` bytes.
RangeAnswer ParseRange(std::string_view header, off_t size);

}  // namespace quorvel::serve
