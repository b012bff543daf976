// The field lists that declare the configuration records (path_config.h, global_config.h).
#pragma once

#include <string_view>

// Each record is declared by its field list, F(type, Name) per key: the list makes the members
// (value-initialised), and `Fields` hands every field's key and member pointer to a visitor, so
// that decoding (yaml_decode.cpp), merging (merge.cpp) and the template view (records.cpp) follow
// one table. Fields marked I(type, Name) are the program's own and are not read from YAML.
// clang-format off
#define QV_MEMBER(type, name) type name{};
#define QV_VISIT_YAML(type, name) visit(#name, &Self::name, true);
#define QV_VISIT_OWN(type, name) visit(#name, &Self::name, false);
#define QV_RECORD(Record, type_name, FIELDS)                 \
  using Self = Record;                                       \
  static constexpr std::string_view kTypeName = type_name;   \
  FIELDS(QV_MEMBER, QV_MEMBER)                               \
  template <class Visit>                                     \
  static void Fields(Visit&& visit) { FIELDS(QV_VISIT_YAML, QV_VISIT_OWN) }

// clang-format on
