#include "webrequest/json_decode.h"

#include <simdjson.h>

#include <utility>

#include "webrequest/limits.h"

namespace quorvel::webrequest {
namespace {

using tmpl::Value;
namespace dom = simdjson::dom;

// What the decoded values take besides the Value slots that hold them: a text longer than
// the in-place buffer, a shared list or map (control block and container), a map node.
constexpr std::int64_t kInlineText = 15;
constexpr std::int64_t kSharedContainer = 64;
constexpr std::int64_t kMapNode = 32 + sizeof(std::pair<const std::string, Value>);

std::int64_t TextBytes(std::string_view s) {
  return static_cast<std::int64_t>(s.size()) > kInlineText ? s.size() + 1 : 0;
}

// Takes from `budget` what the decoded form of `e` costs beyond its own slot; false once
// the budget is spent. The parser bounds nesting (1024 levels), so the recursion is bounded.
bool Afford(dom::element e, std::int64_t& budget) {
  switch (e.type()) {
    case dom::element_type::OBJECT:
      budget -= kSharedContainer;
      for (auto field : dom::object(e)) {
        budget -= kMapNode + TextBytes(field.key);
        if (budget < 0 || !Afford(field.value, budget)) return false;
      }
      break;
    case dom::element_type::ARRAY:
      budget -= kSharedContainer;
      for (dom::element item : dom::array(e)) {
        budget -= sizeof(Value);
        if (budget < 0 || !Afford(item, budget)) return false;
      }
      break;
    case dom::element_type::STRING:
      budget -= TextBytes(std::string_view(e));
      break;
    default:
      break;
  }
  return budget >= 0;
}

// The number of elements; the reader's own count stops at 0xFFFFFF, beyond it they are
// counted.
size_t ElementCount(dom::array array) {
  size_t n = array.size();
  if (n < 0xFFFFFF) return n;
  n = 0;
  for ([[maybe_unused]] dom::element item : array) ++n;
  return n;
}

Value Convert(dom::element e) {
  switch (e.type()) {
    case dom::element_type::OBJECT: {
      tmpl::Map map;
      for (auto field : dom::object(e)) {
        // A repeated member name: the last one wins.
        map.insert_or_assign(std::string(field.key), Convert(field.value));
      }
      return Value(std::move(map));
    }
    case dom::element_type::ARRAY: {
      dom::array array(e);
      tmpl::List list;
      list.reserve(ElementCount(array));  // exact: growing by doubling wastes up to half
      for (dom::element item : array) list.push_back(Convert(item));
      return Value(std::move(list));
    }
    case dom::element_type::INT64:
      return Value(static_cast<double>(int64_t(e)));
    case dom::element_type::UINT64:
      return Value(static_cast<double>(uint64_t(e)));
    case dom::element_type::DOUBLE:
      return Value(double(e));
    case dom::element_type::STRING:
      return Value(std::string(std::string_view(e)));
    case dom::element_type::BOOL:
      return Value(bool(e));
    case dom::element_type::NULL_VALUE:
      return Value();
  }
  return Value();
}

helper::Error InvalidType() {
  return helper::Fail("invalid type");
}

}  // namespace

helper::Result<Value> DecodeDocument(const std::string& body, std::int64_t max_bytes) {
  dom::parser parser;
  dom::element doc;
  // Parsed in place when the body has room for the reader's padding (see Get).
  if (parser.parse(body).get(doc) != simdjson::SUCCESS) return InvalidType();
  const bool object = doc.type() == dom::element_type::OBJECT;
  const bool array = doc.type() == dom::element_type::ARRAY;
  if (doc.type() == dom::element_type::NULL_VALUE) return Value(tmpl::Map());
  if (!object && !array) return InvalidType();
  if (array) {
    for (dom::element item : dom::array(doc)) {
      if (!item.is_null() && !item.is_object()) return InvalidType();
    }
  }
  std::int64_t budget = max_bytes;
  if (!Afford(doc, budget)) {
    return helper::Fail("document too large: its values would take more than " +
                        SizeText(max_bytes) + " of memory");
  }
  if (object) return Convert(doc);
  dom::array items(doc);
  tmpl::List list;
  list.reserve(ElementCount(items));
  for (dom::element item : items) {
    list.push_back(item.is_null() ? Value(tmpl::Map()) : Convert(item));
  }
  return Value(std::move(list));
}

}  // namespace quorvel::webrequest
