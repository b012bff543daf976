// A fetched JSON body on any bytes: decoded into the program's values (object, array of
// objects, null) and dumped as the DEBUG output of collections does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "helper/dump.h"
#include "webrequest/json_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (auto doc = webrequest::DecodeDocument(body)) helper::Dump(*doc);
  return 0;
}
