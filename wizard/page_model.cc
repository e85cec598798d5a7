/*
 * Passes a model's changes to its listeners until disposal.
 */
#include "wizard/page_model.h"

namespace ornifel_wizard {

PageModel::~PageModel() = default;

sigc::connection PageModel::addListener(std::function<void()> listener) {
  return changed_.connect(std::move(listener));
}

void PageModel::dispose() {
  // The flag also silences listeners added after the clear.
  disposed_ = true;
  changed_.clear();
}

void PageModel::notifyListeners() {
  if (disposed_) return;
  changed_.emit();
}

}  // namespace ornifel_wizard
