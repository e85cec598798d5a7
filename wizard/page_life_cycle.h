#pragma once
// What every page has, drawn in the wizard's frame or not: its model's first load, its texts
// re-read at every change of locale, and a token that its asynchronous continuations take, so
// that no page writes a guard of its own.

#include <gtkmm/widget.h>

#include <memory>

#include "engine/future.h"
#include "wizard/page_model.h"

namespace ornifel_wizard {

// Expires when the page that gave it goes.
using AliveToken = std::weak_ptr<const void>;

class PageLifeCycle {
 public:
  PageLifeCycle(const PageLifeCycle&) = delete;
  PageLifeCycle& operator=(const PageLifeCycle&) = delete;
  virtual ~PageLifeCycle();

  // A continuation that may run after the page has gone checks this first.
  AliveToken aliveToken() const { return alive_; }

 protected:
  // `self` is the page's widget and `model` its model (may be null). Once the page is in a tree
  // that provides a locale, refresh() runs, and again at every change of it. When the page is
  // first shown, load() runs unless its model has already completed its first load or has one
  // under way (a model handed back after Back); a failed load is reported as uncaught and lets
  // the next page of the same model load again.
  PageLifeCycle(Gtk::Widget& self, std::shared_ptr<PageModel> model);

  // The model's first load; nothing by default.
  virtual engine::Future<void> load();
  // The locale changed: re-read the texts.
  virtual void refresh() {}

 private:
  void startLoad();

  Gtk::Widget& self_;
  std::weak_ptr<PageModel> model_;
  bool loadStarted_ = false;
  sigc::connection mapped_;
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace ornifel_wizard
