#include "helper/string.h"

namespace quorvel::helper {

std::string ShortenStringLeft(std::string_view str, int num) {
  if (num <= 4) return {};
  size_t size = static_cast<size_t>(num);
  if (str.size() <= size) return std::string(str);
  return "..." + std::string(str.substr(str.size() - (size - 3)));
}

}  // namespace quorvel::helper
