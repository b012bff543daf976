// Template values from JSON, the one conversion of the harnesses that compare the engine
// with Django: integers stay integers (Django is handed Python ints), numbers with a
// fraction or an exponent, and integers past the 64-bit range, become doubles. An object
// whose one member is "__safe__" stands for that text marked safe.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "tmpl/value.h"

namespace tmpl::testing {

inline Value FromJson(simdjson::dom::element e) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::ARRAY: {
      List list;
      for (simdjson::dom::element item : e.get_array()) list.push_back(FromJson(item));
      return Value(std::move(list));
    }
    case element_type::OBJECT: {
      simdjson::dom::object object = e.get_object();
      std::string_view safe;
      if (object.size() == 1 && object["__safe__"].get(safe) == simdjson::SUCCESS)
        return Value::Safe(std::string(safe));
      Map map;
      for (auto field : object) map[std::string(field.key)] = FromJson(field.value);
      return Value(std::move(map));
    }
    case element_type::INT64:
      return Value(std::int64_t(e.get_int64()));
    case element_type::UINT64:
      return Value(double(std::uint64_t(e.get_uint64())));
    case element_type::DOUBLE:
      return Value(double(e.get_double()));
    case element_type::STRING:
      return Value(std::string(std::string_view(e.get_string())));
    case element_type::BOOL:
      return Value(bool(e.get_bool()));
    case element_type::NULL_VALUE:
      return Value();
  }
  return Value();
}

}  // namespace tmpl::testing
