// Highlighted code blocks kept for the rest of the process by language, style and code, so
// that a block repeated across pages (an install command, a licence header) is highlighted
// once. The highlighter's answer is a pure function of the three, so a kept answer is the
// answer. Bounded: when the kept blocks pass kMaxCachedBytes, all are dropped and the cache
// fills anew. Any thread may call it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::markdown {

inline constexpr size_t kMaxCachedBytes = 16 << 20;

// highlight::CodeToHtml, answered from the cache when the same block was highlighted before.
std::optional<std::string> CachedCodeToHtml(std::string_view code, std::string_view language,
                                            std::string_view style);

}  // namespace quorvel::markdown
