/*
 * Ties the UI locale to one shared TreeValue key, so providing, reading and following it all meet
 * in the same widget data, looked up through the parents.
 */
#include "wizard/locale_scope.h"

#include "localizations/supported_locales.h"
#include "wizard/controls/label_direction.h"
#include "wizard/tree_value.h"

namespace ornifel_wizard {
namespace {

const TreeValue<Locale>& localeValue() {
  static const TreeValue<Locale> value("ornifel-locale-holder");
  return value;
}

}  // namespace

void provideLocale(Gtk::Widget& root, std::shared_ptr<LocaleHolder> holder) {
  // Below a locale, running text reads in the direction of its language.
  LabelDirection::followWidgetDirectionEverywhere();
  localeValue().provide(root, std::move(holder));
}

std::shared_ptr<LocaleHolder> localeHolderOf(Gtk::Widget& widget) { return localeValue().holderOf(widget); }

Locale localeOf(Gtk::Widget& widget) {
  auto holder = localeHolderOf(widget);
  // A widget asked before it joins the tree gets this fallback and hears nothing later; onLocale
  // applies the provided locale once a holder is found.
  return holder ? holder->value() : Locale("en", std::nullopt, "US");
}

Locale textLocaleOf(Gtk::Widget& widget) { return ornifel_localizations::resolveSupportedLocale(localeOf(widget)); }

void onLocale(Gtk::Widget& widget, std::function<void(const Locale&)> apply) {
  localeValue().follow(widget, std::move(apply));
}

}  // namespace ornifel_wizard
