/*
 * Exposes a NavElement's eight fields to templates by name: FieldNames lists them, and Field
 * returns the matching member as a config::Value.
 */
#include "render/nav_element.h"

#include <array>

namespace quorvel::render {

std::span<const std::string_view> NavElement::FieldNames() const {
  static constexpr std::array<std::string_view, 8> kNames{"Navname", "GoTo", "Active", "ColMap",
                                                          "Data",    "This", "SubMap", "SubSlice"};
  return kNames;
}

config::Value NavElement::Field(std::string_view name) const {
  if (name == "Navname") return Navname;
  if (name == "GoTo") return GoTo;
  if (name == "Active") return Active;
  if (name == "ColMap") return ColMap;
  if (name == "Data") return Data;
  if (name == "This") return This;
  if (name == "SubMap") return SubMap;
  if (name == "SubSlice") return SubSlice;
  // An unknown field name gives a default-constructed Value rather than an error.
  return {};
}

}  // namespace quorvel::render
