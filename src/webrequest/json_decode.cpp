#include "webrequest/json_decode.h"

#include <simdjson.h>

namespace quorvel::webrequest {
namespace {

using helper::Value;
namespace dom = simdjson::dom;

// The parser bounds nesting (1024 levels), so this recursion is bounded too.
Value Convert(dom::element e) {
  switch (e.type()) {
    case dom::element_type::OBJECT: {
      helper::MapString map;
      for (auto field : dom::object(e)) {
        // A repeated member name: the last one wins.
        map.insert_or_assign(std::string(field.key), Convert(field.value));
      }
      return Value(std::move(map));
    }
    case dom::element_type::ARRAY: {
      helper::List list;
      for (dom::element item : dom::array(e)) list.push_back(Convert(item));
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

}  // namespace

std::optional<Value> DecodeDocument(std::string_view body) {
  dom::parser parser;
  dom::element doc;
  simdjson::padded_string padded(body);
  if (parser.parse(padded).get(doc) != simdjson::SUCCESS) return std::nullopt;
  switch (doc.type()) {
    case dom::element_type::OBJECT:
      return Convert(doc);
    case dom::element_type::NULL_VALUE:
      return Value(helper::MapString());
    case dom::element_type::ARRAY: {
      helper::List list;
      for (dom::element item : dom::array(doc)) {
        if (item.is_null()) {
          list.push_back(Value(helper::MapString()));
        } else if (item.is_object()) {
          list.push_back(Convert(item));
        } else {
          return std::nullopt;
        }
      }
      return Value(std::move(list));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace quorvel::webrequest
