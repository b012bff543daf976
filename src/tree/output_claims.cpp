#include "tree/output_claims.h"

#include "helper/path_clean.h"

namespace quorvel::tree {

helper::Status OutputClaims::ClaimDirectory(const std::string& dir, const std::string& who,
                                            bool generated) {
  auto [it, added] = dirs_.try_emplace(helper::CleanPath(dir), Owner{who, generated});
  if (added || (!generated && !it->second.generated)) return {};
  return helper::Fail(who + " writes into '" + it->first + "', the output directory of " +
                      it->second.who);
}

helper::Status OutputClaims::ClaimFile(const std::string& file, const std::string& who) {
  auto [it, added] = files_.try_emplace(helper::CleanPath(file), who);
  if (added) return {};
  return helper::Fail(who + " writes '" + it->first + "', which " + it->second + " writes already");
}

}  // namespace quorvel::tree
