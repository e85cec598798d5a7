#pragma once
// A button of a wizard page: its caption and look, the page's own step to run first, and where
// the wizard goes afterwards.

#include <gtkmm.h>

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "engine/future.h"

namespace ornifel_wizard {

struct NextActionOptions {
  std::optional<std::string> label = std::nullopt;  // default: the shared catalogue's "Continue"
  std::optional<bool> enabled = std::nullopt;
  std::optional<bool> highlighted = std::nullopt;
  std::any arguments = {};
  std::function<engine::Future<void>()> onActivated = nullptr;
  // Shown above the buttons when `onActivated` fails, until the next press.
  std::optional<std::string> failureText = std::nullopt;
};

struct WizardAction {
  std::string label = {};
  std::optional<bool> highlighted = std::nullopt;  // true: the filled primary button; else outlined
  std::optional<bool> enabled = std::nullopt;      // only an explicit false disables
  std::function<engine::Future<void>()> onActivated = nullptr;
  std::function<void()> navigation = nullptr;
  // What the page says when `onActivated` fails (the failure is still reported as uncaught).
  std::optional<std::string> failureText = std::nullopt;
  bool forward = false;  // moves the wizard on (Enter may activate it)

  bool isEnabled() const { return enabled.value_or(true); }

  using NextOptions = NextActionOptions;
  // Moves the wizard forward from `page` once `onActivated` has completed.
  static WizardAction next(Gtk::Widget& page, NextOptions options = {});
  // Goes back; enabled only when there is a page to go back to.
  static WizardAction back(Gtk::Widget& page);
};

}  // namespace ornifel_wizard
