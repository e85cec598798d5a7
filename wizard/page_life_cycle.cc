#include "wizard/page_life_cycle.h"

#include "wizard/locale_scope.h"

namespace ornifel_wizard {

namespace {

// Marks the model's first load as done once it has completed; a failure leaves it to be loaded
// again and goes on to the uncaught-error hook.
engine::Future<void> followFirstLoad(engine::Future<void> loading, std::weak_ptr<PageModel> model) {
  try {
    co_await loading;
  } catch (...) {
    if (auto held = model.lock()) held->setFirstLoad(PageModel::FirstLoad::notStarted);
    throw;
  }
  if (auto held = model.lock()) held->setFirstLoad(PageModel::FirstLoad::done);
}

}  // namespace

PageLifeCycle::PageLifeCycle(Gtk::Widget& self, std::shared_ptr<PageModel> model)
    : self_(self), model_(std::move(model)) {
  // Connected here, the first call comes once the page has joined a tree, after its own
  // constructor has finished.
  onLocale(self_, [this, alive = AliveToken(alive_)](const Locale&) {
    if (!alive.expired()) refresh();
  });
  mapped_ = self_.signal_map().connect([this] { startLoad(); });
}

PageLifeCycle::~PageLifeCycle() {
  alive_.reset();
  mapped_.disconnect();
}

engine::Future<void> PageLifeCycle::load() { return engine::Future<void>::value(); }

void PageLifeCycle::startLoad() {
  if (loadStarted_) return;
  loadStarted_ = true;
  mapped_.disconnect();
  auto model = model_.lock();
  if (model) {
    if (model->firstLoad() != PageModel::FirstLoad::notStarted) return;
    model->setFirstLoad(PageModel::FirstLoad::running);
  }
  engine::Future<void> loading = load();
  engine::unawaited(followFirstLoad(std::move(loading), model));
}

}  // namespace ornifel_wizard
