// A Markdown page on any text: its YAML header found, decoded and merged over the defaults as
// the page loop does, and its body cut into parts. The body's Markdown has harnesses of its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/dump.h"
#include "config/merge.h"
#include "config/path_config.h"
#include "config/records.h"
#include "config/yaml_decode.h"
#include "render/page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  render::PageText page = render::SplitHeader(text);
  render::SplitParts(page.Body);
  if (!page.Header) return 0;
  config::PathConfig header;
  if (!config::DecodePathConfig(*page.Header, header)) return 0;
  config::MergeKeepingThis(header, config::DefaultPathConfig());
  config::Dump(config::ToValue(header));
  return 0;
}
