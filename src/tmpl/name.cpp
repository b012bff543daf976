#include "tmpl/name.h"

#include <mutex>
#include <unordered_set>

namespace tmpl {
namespace {

const std::string* Intern(std::string_view text) {
  // Never destroyed: names outlive every template, and templates may outlive statics.
  static auto* pool = new std::unordered_set<std::string>();
  static auto* lock = new std::mutex();
  std::lock_guard<std::mutex> guard(*lock);
  return &*pool->emplace(text).first;
}

}  // namespace

Name::Name() : text_(Intern("")) {}
Name::Name(std::string_view text) : text_(Intern(text)) {}

}  // namespace tmpl
