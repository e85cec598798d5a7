#pragma once
// An observable value that a root widget provides to its whole tree (the UI locale, the
// application model): any widget below it can read the value and follow its changes.

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/value_notifier.h"

namespace ornifel_wizard {

template <class T>
class TreeValue {
 public:
  using Holder = engine::ValueNotifier<T>;

  // `key` names the value among the widgets' data; one per kind of value.
  explicit TreeValue(std::string key) : key_(std::move(key)) {}

  // Makes `holder` the value of `root` and everything below it.
  void provide(Gtk::Widget& root, std::shared_ptr<Holder> holder) const {
    root.set_data(Glib::Quark(key_), new std::shared_ptr<Holder>(std::move(holder)),
                  [](void* p) { delete static_cast<std::shared_ptr<Holder>*>(p); });
  }

  // The holder above `widget`, or null while the widget is in no tree that provides one.
  std::shared_ptr<Holder> holderOf(Gtk::Widget& widget) const {
    const Glib::Quark quark(key_);
    for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
      if (void* data = w->get_data(quark)) return *static_cast<std::shared_ptr<Holder>*>(data);
    }
    return nullptr;
  }

  // Runs `apply` with the value as soon as the widget is in a tree that provides one, and again
  // at every change, for as long as the widget lives.
  void follow(Gtk::Widget& widget, std::function<void(const T&)> apply) const {
    auto* follower = new Follower{this, &widget, std::move(apply), {}, {}, {}};
    static int counter = 0;
    widget.set_data(Glib::Quark(key_ + "-follower-" + std::to_string(++counter)), follower,
                    [](void* p) { delete static_cast<Follower*>(p); });
    follower->hierarchy = widget.signal_hierarchy_changed().connect([follower](Gtk::Widget*) { follower->attach(); });
    follower->attach();
  }

 private:
  // Follows the holder of the tree the widget is in; lives as widget data.
  struct Follower {
    const TreeValue* scope;
    Gtk::Widget* widget;
    std::function<void(const T&)> apply;
    std::weak_ptr<Holder> holder;
    sigc::connection changed;
    sigc::connection hierarchy;

    ~Follower() {
      changed.disconnect();
      hierarchy.disconnect();
    }

    void attach() {
      auto current = scope->holderOf(*widget);
      if (!current || current == holder.lock()) return;
      changed.disconnect();
      holder = current;
      std::weak_ptr<Holder> weak = current;
      changed = current->listen([this, weak] {
        if (auto h = weak.lock()) apply(h->value());
      });
      apply(current->value());
    }
  };

  std::string key_;
};

}  // namespace ornifel_wizard
