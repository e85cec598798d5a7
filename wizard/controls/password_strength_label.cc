#include "wizard/controls/password_strength_label.h"

#include <gtkmm/stylecontext.h>

#include "wizard/utils/style_sheet.h"

namespace ornifel_wizard {
namespace {

constexpr const char* kStrongClass = "strong-password";

}  // namespace

PasswordStrengthLabel::PasswordStrengthLabel(PasswordStrength strength, PasswordStrengthTexts texts)
    : strength_(strength), texts_(std::move(texts)) {
  get_style_context()->add_provider(styleSheet("wizard/controls/password_strength_label.css"),
                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  refresh();
}

void PasswordStrengthLabel::setStrength(PasswordStrength strength) {
  strength_ = strength;
  refresh();
}

void PasswordStrengthLabel::setTexts(PasswordStrengthTexts texts) {
  texts_ = std::move(texts);
  refresh();
}

void PasswordStrengthLabel::refresh() {
  auto style = get_style_context();
  style->remove_class("error");
  style->remove_class(kStrongClass);
  switch (strength_) {
    case PasswordStrength::weak:
      set_text(texts_.weak);
      style->add_class("error");
      break;
    case PasswordStrength::fair:
      set_text(texts_.fair);
      break;
    case PasswordStrength::good:
      set_text(texts_.good);
      break;
    case PasswordStrength::strong:
      set_text(texts_.strong);
      style->add_class(kStrongClass);
      break;
  }
}

}  // namespace ornifel_wizard
