/*
 * Builds ready-made button descriptions for moving forward and back. Each carries a navigation
 * callback that looks up the Navigator only when it runs, so nothing moves here; WizardPage calls
 * it after the page's own step.
 */
#include "wizard/controls/wizard_action.h"

#include "localizations/ornifel_localizations.h"
#include "wizard/locale_scope.h"
#include "wizard/navigator.h"

namespace ornifel_wizard {
namespace {

// The texts of the offered locale the window is shown in (English for a language not offered).
const ornifel_localizations::OrnifelLocalizations& texts(Gtk::Widget& page) {
  return ornifel_localizations::lookupOrnifelLocalizations(textLocaleOf(page));
}

}  // namespace

WizardAction WizardAction::next(Gtk::Widget& page, NextOptions options) {
  WizardAction action;
  action.label = options.label ? *options.label : texts(page).continueAction();
  action.enabled = options.enabled;
  action.highlighted = options.highlighted;
  action.onActivated = std::move(options.onActivated);
  action.failureText = std::move(options.failureText);
  action.forward = true;
  // A pointer, because the callback outlives this call; WizardPage checks that the page still
  // exists before running it.
  Gtk::Widget* target = &page;
  action.navigation = [target, arguments = std::move(options.arguments)] {
    if (Navigator* wizard = Navigator::of(*target)) engine::unawaited(wizard->next(*target, arguments));
  };
  return action;
}

WizardAction WizardAction::back(Gtk::Widget& page) {
  WizardAction action;
  action.label = texts(page).backAction();
  Navigator* wizard = Navigator::of(page);
  // Read once, here: the page has to build the action again for a changed history to show.
  action.enabled = wizard && wizard->hasPrevious(page);
  Gtk::Widget* target = &page;
  action.navigation = [target] {
    if (Navigator* w = Navigator::of(*target)) w->back(*target);
  };
  return action;
}

}  // namespace ornifel_wizard
