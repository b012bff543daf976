/*
 * Keeps the single observer set at start-up and passes each produced path to it, when one is set.
 */
#include "helper/produced.h"

namespace quorvel::helper {
namespace {

ProducedObserver observer = nullptr;

}  // namespace

void SetProducedObserver(ProducedObserver produced) {
  observer = produced;
}

void NoteProduced(const std::string& path) {
  if (observer != nullptr) observer(path);
}

}  // namespace quorvel::helper
