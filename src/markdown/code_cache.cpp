#include "markdown/code_cache.h"

#include <mutex>
#include <unordered_map>

#include "highlight/highlight.h"

namespace quorvel::markdown {
namespace {

struct Cache {
  std::mutex lock;
  std::unordered_map<std::string, std::optional<std::string>> blocks;
  size_t bytes = 0;
};

Cache& TheCache() {
  static auto* cache = new Cache();  // never destroyed: workers may use it at exit
  return *cache;
}

// The three parts with their lengths in front, so that no two triples make the same key.
std::string KeyOf(std::string_view code, std::string_view language, std::string_view style) {
  std::string key = std::to_string(language.size()) + ":" + std::to_string(style.size()) + ":";
  key.append(language).append(style).append(code);
  return key;
}

}  // namespace

std::optional<std::string> CachedCodeToHtml(std::string_view code, std::string_view language,
                                            std::string_view style) {
  Cache& cache = TheCache();
  std::string key = KeyOf(code, language, style);
  {
    std::lock_guard<std::mutex> held(cache.lock);
    if (auto found = cache.blocks.find(key); found != cache.blocks.end()) return found->second;
  }
  // Outside the lock: callers on other threads highlight their own blocks meanwhile.
  std::optional<std::string> html = highlight::CodeToHtml(code, language, style);
  const size_t size = key.size() + (html ? html->size() : 0);
  if (size > kMaxCachedBytes / 16) return html;  // one huge block would crowd out the rest
  std::lock_guard<std::mutex> held(cache.lock);
  if (cache.bytes + size > kMaxCachedBytes) {
    cache.blocks.clear();
    cache.bytes = 0;
  }
  if (cache.blocks.emplace(std::move(key), html).second) cache.bytes += size;
  return html;
}

}  // namespace quorvel::markdown
