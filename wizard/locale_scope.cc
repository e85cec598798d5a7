#include "wizard/locale_scope.h"

#include "localizations/supported_locales.h"

namespace ornifel_wizard {
namespace {

constexpr char kHolderKey[] = "ornifel-locale-holder";

// Follows the holder of the tree the widget is in; lives as widget data.
struct LocaleFollower {
  Gtk::Widget* widget;
  std::function<void(const Locale&)> apply;
  std::weak_ptr<LocaleHolder> holder;
  sigc::connection changed;
  sigc::connection hierarchy;

  ~LocaleFollower() {
    changed.disconnect();
    hierarchy.disconnect();
  }

  void attach() {
    auto current = localeHolderOf(*widget);
    if (!current || current == holder.lock()) return;
    changed.disconnect();
    holder = current;
    std::weak_ptr<LocaleHolder> weak = current;
    changed = current->listen([this, weak] {
      if (auto h = weak.lock()) apply(h->value());
    });
    apply(current->value());
  }
};

}  // namespace

void provideLocale(Gtk::Widget& root, std::shared_ptr<LocaleHolder> holder) {
  root.set_data(kHolderKey, new std::shared_ptr<LocaleHolder>(std::move(holder)),
                [](void* p) { delete static_cast<std::shared_ptr<LocaleHolder>*>(p); });
}

std::shared_ptr<LocaleHolder> localeHolderOf(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (void* data = w->get_data(kHolderKey)) return *static_cast<std::shared_ptr<LocaleHolder>*>(data);
  }
  return nullptr;
}

Locale localeOf(Gtk::Widget& widget) {
  auto holder = localeHolderOf(widget);
  return holder ? holder->value() : Locale("en", std::nullopt, "US");
}

Locale textLocaleOf(Gtk::Widget& widget) { return ornifel_localizations::resolveSupportedLocale(localeOf(widget)); }

void onLocale(Gtk::Widget& widget, std::function<void(const Locale&)> apply) {
  auto* follower = new LocaleFollower{&widget, std::move(apply), {}, {}, {}};
  static int keyCounter = 0;
  const std::string key = "ornifel-locale-follower-" + std::to_string(++keyCounter);
  widget.set_data(Glib::Quark(key), follower, [](void* p) { delete static_cast<LocaleFollower*>(p); });
  follower->hierarchy = widget.signal_hierarchy_changed().connect([follower](Gtk::Widget*) { follower->attach(); });
  follower->attach();
}

}  // namespace ornifel_wizard
