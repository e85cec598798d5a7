#include "wizard/navigator.h"

#include <algorithm>

namespace ornifel_wizard {

struct Navigator::Entry {
  std::string name;
  std::any arguments;
  std::string childName;
  Gtk::Widget* page = nullptr;  // owned by the stack while shown
  std::shared_ptr<PageModel> model;
  engine::Completer<void> popped;
  std::shared_ptr<const void> token = std::make_shared<int>(0);
};

namespace {
constexpr char kWizardKey[] = "ornifel-wizard";
}

Navigator::Navigator(std::vector<WizardRoute> routes, std::string initialRoute) {
  set_data(kWizardKey, this);
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  set_hexpand(true);
  set_vexpand(true);
  property_transition_running().signal_changed().connect([this] {
    if (!get_transition_running()) onTransitionDone();
  });
  rebuild(std::move(routes), std::move(initialRoute));
}

Navigator::~Navigator() {
  // Pages go with the stack; nobody waits on their completions any more.
  for (auto& entry : entries_)
    if (entry->model) entry->model->dispose();
  dropKeptModels([](const std::string&) { return true; });
  leaving_.clear();
  entries_.clear();
}

const WizardRoute* Navigator::find(const std::string& name) const {
  auto it = std::find_if(routes_.begin(), routes_.end(), [&](const WizardRoute& r) { return r.name == name; });
  return it == routes_.end() ? nullptr : &*it;
}

void Navigator::rebuild(std::vector<WizardRoute> routes, std::string initialRoute) {
  routes_ = std::move(routes);
  dropKeptModels([this](const std::string& name) { return !find(name); });
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (find((*it)->name)) {
      ++it;
      continue;
    }
    auto gone = std::move(*it);
    it = entries_.erase(it);
    retire(std::move(gone));
  }
  if (entries_.empty() && find(initialRoute)) {
    entries_.push_back(makeEntry(initialRoute, {}));
    mount(*entries_.back());
    show(*entries_.back(), Gtk::STACK_TRANSITION_TYPE_NONE);
  } else if (!entries_.empty()) {
    show(*entries_.back(), Gtk::STACK_TRANSITION_TYPE_NONE);
  }
  onTransitionDone();
  changed_.emit();
}

std::optional<std::string> Navigator::following(
    const std::string& name, const std::function<std::optional<std::string>(const RouteSettings&)>& rule,
    const RouteSettings& settings) const {
  if (rule) {
    if (auto chosen = rule(settings)) return chosen;
  }
  auto it = std::find_if(routes_.begin(), routes_.end(), [&](const WizardRoute& r) { return r.name == name; });
  if (it == routes_.end() || ++it == routes_.end()) return std::nullopt;
  return it->name;
}

std::unique_ptr<Navigator::Entry> Navigator::makeEntry(const std::string& name, std::any arguments) {
  auto entry = std::make_unique<Entry>();
  entry->name = name;
  entry->arguments = arguments;
  entry->childName = name + "#" + std::to_string(++serial_);
  return entry;
}

// Builds the page once its entry is in place, so the page sees the stack it belongs to.
void Navigator::mount(Entry& entry) {
  const WizardRoute* route = find(entry.name);
  std::shared_ptr<PageModel> kept;
  if (auto it = keptModels_.find(entry.name); it != keptModels_.end()) {
    kept = std::move(it->second);
    keptModels_.erase(it);
  }
  BuiltPage built = route->builder(RouteSettings{entry.name, entry.arguments, kept});
  if (kept && kept != built.model) kept->dispose();  // the factory made a new one
  entry.page = built.page;
  entry.model = std::move(built.model);
  add(*entry.page, entry.childName);
  entry.page->show();
}

void Navigator::show(Entry& entry, Gtk::StackTransitionType transition) {
  // GtkStack takes the focus into the new page only when it was in the old one; a button that was
  // insensitive while its step ran has already lost it, and the keyboard and the screen reader
  // would start again from nowhere. Focus the user put elsewhere in the window stays there.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(gobj()));
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  const bool focusInPages =
      GTK_IS_WINDOW(toplevel) && get_mapped() && (!focus || gtk_widget_is_ancestor(focus, GTK_WIDGET(gobj())));
  set_visible_child(entry.childName, transition);
  if (!focusInPages) return;
  focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
  if (!focus || !gtk_widget_is_ancestor(focus, GTK_WIDGET(entry.page->gobj())))
    entry.page->child_focus(Gtk::DIR_TAB_FORWARD);
}

// A model still held goes at once, so nothing it still hears reaches a page on its way out; the
// page itself stays until its slide-out has finished.
void Navigator::retire(std::unique_ptr<Entry> entry) {
  if (!entry->popped.isCompleted()) entry->popped.complete();
  entry->token.reset();
  if (entry->model) {
    entry->model->dispose();
    entry->model.reset();
  }
  leaving_.push_back(std::move(entry));
}

void Navigator::dropKeptModels(const std::function<bool(const std::string&)>& which) {
  for (auto it = keptModels_.begin(); it != keptModels_.end();) {
    if (!which(it->first)) {
      ++it;
      continue;
    }
    it->second->dispose();
    it = keptModels_.erase(it);
  }
}

void Navigator::onTransitionDone() {
  if (get_transition_running()) return;
  for (auto& entry : leaving_) {
    if (entry->page) {
      remove(*entry->page);
      delete entry->page;  // the page's model goes with it
      entry->page = nullptr;
    }
  }
  leaving_.clear();
}

bool Navigator::isOnTop(const Gtk::Widget& widget) const {
  auto index = indexOf(widget);
  return index && *index + 1 == entries_.size();
}

engine::Future<void> Navigator::next(const Gtk::Widget& from, std::any arguments) {
  if (!isOnTop(from)) return engine::Future<void>::value();
  const Entry& top = *entries_.back();
  const WizardRoute* route = find(top.name);
  auto name = following(top.name, route ? route->onNext : nullptr, RouteSettings{top.name, arguments});
  if (!name || !find(*name)) return engine::Future<void>::value();
  entries_.push_back(makeEntry(*name, std::move(arguments)));
  mount(*entries_.back());
  show(*entries_.back(), Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT);
  changed_.emit();
  return entries_.back()->popped.future();
}

void Navigator::back(const Gtk::Widget& from) {
  if (entries_.size() < 2 || !isOnTop(from)) return;
  auto top = std::move(entries_.back());
  entries_.pop_back();
  show(*entries_.back(), Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT);
  // The page on its way out may still hear the kept model until it has gone.
  if (top->model) {
    top->model->pageLeft();
    auto& kept = keptModels_[top->name];
    if (kept) kept->dispose();
    kept = std::move(top->model);
  }
  retire(std::move(top));
  onTransitionDone();
  changed_.emit();
}

void Navigator::replace(const Gtk::Widget& from, std::any arguments) {
  if (!isOnTop(from)) return;
  const Entry& top = *entries_.back();
  const WizardRoute* route = find(top.name);
  auto name = following(top.name, route ? route->onReplace : nullptr, RouteSettings{top.name, arguments});
  if (!name || !find(*name)) return;
  dropKeptModels([](const std::string&) { return true; });
  auto old = std::move(entries_.back());
  entries_.back() = makeEntry(*name, std::move(arguments));
  mount(*entries_.back());
  show(*entries_.back(), Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT);
  retire(std::move(old));
  onTransitionDone();
  changed_.emit();
}

std::string Navigator::currentRoute() const { return entries_.empty() ? std::string() : entries_.back()->name; }

std::vector<std::string> Navigator::routeNames() const {
  std::vector<std::string> names;
  for (auto& e : entries_) names.push_back(e->name);
  return names;
}

std::optional<std::size_t> Navigator::indexOf(const Gtk::Widget& widget) const {
  // A page may be wrapped by what its route builds, so the entry is found from any widget inside it.
  for (const Gtk::Widget* w = &widget; w && w != this; w = w->get_parent()) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]->page == w) return i;
  }
  return std::nullopt;
}

bool Navigator::hasPrevious(const Gtk::Widget& widget) const {
  auto index = indexOf(widget);
  return index && *index > 0;
}

std::any Navigator::argumentsOf(const Gtk::Widget& widget) const {
  auto index = indexOf(widget);
  return index ? entries_[*index]->arguments : std::any();
}

EntryToken Navigator::tokenOf(const Gtk::Widget& widget) const {
  auto index = indexOf(widget);
  return index ? EntryToken(entries_[*index]->token) : EntryToken();
}

Navigator* Navigator::of(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (void* wizard = w->get_data(kWizardKey)) return static_cast<Navigator*>(wizard);
  }
  return nullptr;
}

}  // namespace ornifel_wizard
