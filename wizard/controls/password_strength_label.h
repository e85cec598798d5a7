#pragma once
// The password field's success mark: how strong the typed password is, in words and colour.

#include <gtkmm/label.h>

#include <string>

#include "wizard/utils/password.h"

namespace ornifel_wizard {

// The four texts, read from the shared catalogue by the page.
struct PasswordStrengthTexts {
  std::string weak;
  std::string fair;
  std::string good;
  std::string strong;

  // From any catalogue with the four password texts, such as OrnifelLocalizations.
  template <class Catalogue>
  static PasswordStrengthTexts from(const Catalogue& catalogue) {
    return {catalogue.weakPassword(), catalogue.fairPassword(), catalogue.goodPassword(),
            catalogue.strongPassword()};
  }
};

// Weak in the theme's error colour, strong in the success mark's green, fair and good in the
// default text colour.
class PasswordStrengthLabel : public Gtk::Label {
 public:
  PasswordStrengthLabel(PasswordStrength strength, PasswordStrengthTexts texts);

  PasswordStrength strength() const { return strength_; }
  void setStrength(PasswordStrength strength);
  // For a change of the UI language.
  void setTexts(PasswordStrengthTexts texts);

 private:
  void refresh();

  PasswordStrength strength_;
  PasswordStrengthTexts texts_;
};

}  // namespace ornifel_wizard
