// The templates directory of the template harnesses, made once per process under /tmp (and
// removed when it ends normally) with a parent, an included template and macros to reach.
// Names that leave it are errors of the engine, so no input reads anything else.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorvel::fuzz {

inline const std::string& TemplateRoot() {
  static const std::string root = [] {
    char path[] = "/tmp/qv-fuzz-templates-XXXXXX";
    std::string dir = mkdtemp(path) != nullptr ? path : "/nonexistent";
    std::ofstream(dir + "/base.html")
        << "<{% block a %}A{% endblock %}|{% block b %}{% endblock %}>";
    std::ofstream(dir + "/inc.html") << "[{{ s }}{{ n|add:1 }}]";
    std::ofstream(dir + "/macros.html") << "{% macro m(x, y=2) %}{{ x }}-{{ y }}{% endmacro %}";
    return dir;
  }();
  // Registered after the text above, so that it runs before the text goes.
  static const int removed_at_exit = std::atexit([] { std::filesystem::remove_all(root); });
  (void)removed_at_exit;
  return root;
}

}  // namespace quorvel::fuzz
