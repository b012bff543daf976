// A fetched JSON body on any bytes: decoded into the program's values (object, array of
// objects, null) and dumped as the DEBUG output of collections does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/dump.h"
#include "webrequest/json_decode.h"
#include "webrequest/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string body(reinterpret_cast<const char*>(data), size);
  // The bound of a run with the default body cap.
  const auto budget = webrequest::DecodedJSONBudget(webrequest::Limits{}.json_bytes);
  if (auto doc = webrequest::DecodeDocument(body, budget); doc.ok()) config::Dump(doc.value());
  return 0;
}
