// Definition lists: a paragraph whose first line is a term and whose next lines begin with ":"
// becomes a <dl>; each ":" line starts a definition, other lines continue it. Neighbouring
// paragraphs of that form join one list.
#pragma once

#include <cmark-gfm.h>

namespace quorvel::markdown {

void ApplyDefinitionLists(cmark_node* root);

}  // namespace quorvel::markdown
