#include "app/app_model_scope.h"

#include <string>

namespace setup_app {
namespace {

constexpr char kHolderKey[] = "ornifel-app-model-holder";

// Follows the holder of the tree the widget is in; lives as widget data.
struct AppModelFollower {
  Gtk::Widget* widget;
  std::function<void(const AppModel&)> apply;
  std::weak_ptr<AppModelHolder> holder;
  sigc::connection changed;
  sigc::connection hierarchy;

  ~AppModelFollower() {
    changed.disconnect();
    hierarchy.disconnect();
  }

  void attach() {
    auto current = appModelHolderOf(*widget);
    if (!current || current == holder.lock()) return;
    changed.disconnect();
    holder = current;
    std::weak_ptr<AppModelHolder> weak = current;
    changed = current->listen([this, weak] {
      if (auto h = weak.lock()) apply(h->value());
    });
    apply(current->value());
  }
};

}  // namespace

void provideAppModel(Gtk::Widget& root, std::shared_ptr<AppModelHolder> holder) {
  root.set_data(kHolderKey, new std::shared_ptr<AppModelHolder>(std::move(holder)),
                [](void* p) { delete static_cast<std::shared_ptr<AppModelHolder>*>(p); });
}

std::shared_ptr<AppModelHolder> appModelHolderOf(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (void* data = w->get_data(kHolderKey)) return *static_cast<std::shared_ptr<AppModelHolder>*>(data);
  }
  return nullptr;
}

void onAppModel(Gtk::Widget& widget, std::function<void(const AppModel&)> apply) {
  auto* follower = new AppModelFollower{&widget, std::move(apply), {}, {}, {}};
  static int keyCounter = 0;
  const std::string key = "ornifel-app-model-follower-" + std::to_string(++keyCounter);
  widget.set_data(Glib::Quark(key), follower, [](void* p) { delete static_cast<AppModelFollower*>(p); });
  follower->hierarchy =
      widget.signal_hierarchy_changed().connect([follower](Gtk::Widget*) { follower->attach(); });
  follower->attach();
}

}  // namespace setup_app
