/*
 * Records who owns each output directory and file in two maps keyed by the cleaned path, so that
 * claims on one place are compared whatever spelling they arrived in.
 */
#include "tree/output_claims.h"

#include <utility>

#include "helper/path_clean.h"

namespace quorvel::tree {

helper::Status OutputClaims::ClaimDirectory(const std::string& dir, const std::string& who,
                                            bool generated) {
  auto [it, added] = dirs_.try_emplace(helper::CleanPath(dir), Owner{who, generated});
  // A repeated directory claim passes only when neither the new nor the first claim is generated;
  // the first owner stays recorded, since try_emplace left it untouched.
  if (added || (!generated && !it->second.exclusive)) return {};
  return helper::Fail(who + " writes into '" + it->first + "', the output directory of " +
                      it->second.who);
}

helper::Result<std::optional<std::string>> OutputClaims::ClaimFile(const std::string& file,
                                                                   const std::string& who,
                                                                   bool exclusive) {
  auto [it, added] = files_.try_emplace(helper::CleanPath(file), Owner{who, exclusive});
  // The same source claiming its file again (a page rendered again) replaces nothing.
  if (added || (it->second.who == who && !exclusive)) return std::optional<std::string>();
  if (exclusive || it->second.exclusive) {
    return helper::Fail(who + " writes '" + it->first + "', which " + it->second.who +
                        " writes already");
  }
  // The later claimant becomes the owner, and the earlier name goes back to the caller for its
  // message.
  std::string earlier = std::exchange(it->second.who, who);
  return std::optional<std::string>(std::move(earlier));
}

}  // namespace quorvel::tree
