/*
 * Chooses the wizard's first page, with an explicit override ahead of the variant, and makes
 * changed copies of the model that leave the original as it was.
 */
#include "app/app_model.h"

namespace setup_app {

std::string AppModel::initialRoute() const {
  using pendrel_client::Variant;
  if (routeOverride) return *routeOverride;
  if (!variant || *variant == Variant::WSL_SETUP)
    return languageAlreadySet ? routes::kProfileSetup : routes::kSelectLanguage;
  if (*variant == Variant::WSL_CONFIGURATION) return routes::kAdvancedReconfig;
  throw UnsupportedError("Unsupported WSL variant: " + pendrel_client::toString(*variant));
}

AppModel AppModel::copyWith(pendrel_client::Variant newVariant, std::optional<bool> newLanguageAlreadySet) const {
  AppModel copy = *this;
  copy.variant = newVariant;
  // Without a value the flag keeps its current setting rather than going back to false.
  if (newLanguageAlreadySet) copy.languageAlreadySet = *newLanguageAlreadySet;
  return copy;
}

}  // namespace setup_app
