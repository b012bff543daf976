// One entry of a page's navigation, as templates see it.
#pragma once

#include <memory>
#include <string>

#include "config/value.h"

namespace quorvel::render {

struct NavElement final : tmpl::Record {
  std::string Navname;
  std::string GoTo;
  bool Active = false;
  config::Value ColMap;
  config::Value Data;
  config::Value This;
  config::Value SubMap;    // name -> NavElement
  config::Value SubSlice;  // NavElements in tree order

  std::string_view TypeName() const override { return "NavElement"; }
  std::span<const std::string_view> FieldNames() const override;
  config::Value Field(std::string_view name) const override;
};

using NavElementPtr = std::shared_ptr<NavElement>;

}  // namespace quorvel::render
