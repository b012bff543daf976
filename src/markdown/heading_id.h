// Heading ids: a heading whose text ends with "{#id}" gets that id, and the braces go.
// Headings without it get no id (no automatic ids).
#pragma once

#include <cmark-gfm.h>

namespace quorvel::markdown {

void ApplyHeadingIds(cmark_node* root);

}  // namespace quorvel::markdown
