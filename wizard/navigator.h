#pragma once
// The wizard navigator: a stack of named pages with next, back and replace rules, shown one at a
// time in a Gtk::Stack with a slide transition.

#include <gtkmm.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/future.h"
#include "wizard/page_model.h"

namespace ornifel_wizard {

struct RouteSettings {
  std::string name;
  std::any arguments;
  // The model that Back took from a page of this route, handed back for the user's return.
  std::shared_ptr<PageModel> keptModel = nullptr;

  // The kept model when it is a `Model`, otherwise a new one from `make`.
  template <class Model, class Make>
  std::shared_ptr<Model> keptModelOr(Make make) const {
    if (auto model = std::dynamic_pointer_cast<Model>(keptModel)) return model;
    return make();
  }
};

// What a route's factory makes: the page (a managed widget) and, when it has one, its model, which
// the entry owns. When Back removes the entry, the navigator keeps the model for the route, so
// the user finds the entries as they left them when they come forward to it again; a replace
// disposes every kept model, and so does a rebuild that drops the route.
struct BuiltPage {
  BuiltPage(Gtk::Widget* page = nullptr, std::shared_ptr<PageModel> model = nullptr)  // NOLINT: implicit
      : page(page), model(std::move(model)) {}
  Gtk::Widget* page;
  std::shared_ptr<PageModel> model;
};

struct WizardRoute {
  std::string name;
  // Makes the page for an entry; called once per push.
  std::function<BuiltPage(const RouteSettings&)> builder;
  // The route after this one, or none for "the next route of the table".
  std::function<std::optional<std::string>(const RouteSettings&)> onNext;
  // The route that replaces this one, or none for "the next route of the table".
  std::function<std::optional<std::string>(const RouteSettings&)> onReplace;
};

// Expires when the entry whose page it was taken from leaves the stack.
using EntryToken = std::weak_ptr<const void>;

class Navigator : public Gtk::Stack {
 public:
  Navigator(std::vector<WizardRoute> routes, std::string initialRoute);
  ~Navigator() override;

  // Drops entries whose route is not in `routes`; pushes `initialRoute` only onto an empty stack.
  void rebuild(std::vector<WizardRoute> routes, std::string initialRoute);

  // Each of these acts only for the page on top: `from` is the page (or a widget inside it) that
  // asks, so a late or repeated request of a page that is no longer on top changes nothing.
  //
  // Pushes the route after the top one; completes when that entry is later removed by going back
  // (at once when nothing was pushed).
  engine::Future<void> next(const Gtk::Widget& from, std::any arguments = {});
  // Removes the top entry (completing its next()), showing the page below; keeps its model.
  void back(const Gtk::Widget& from);
  // Puts the top entry's replacement in its place; drops the kept models.
  void replace(const Gtk::Widget& from, std::any arguments = {});
  // Whether `widget` lies in the page on top of the stack.
  bool isOnTop(const Gtk::Widget& widget) const;
  // Whether the entry of the page that holds `widget` is not the bottom one.
  bool hasPrevious(const Gtk::Widget& widget) const;

  // The top entry's route name (empty while the stack is empty).
  std::string currentRoute() const;
  std::vector<std::string> routeNames() const;
  // The arguments of the entry whose page holds `widget` (empty when it is not on the stack).
  std::any argumentsOf(const Gtk::Widget& widget) const;
  EntryToken tokenOf(const Gtk::Widget& widget) const;

  // The navigator above `widget` in the widget tree, or null.
  static Navigator* of(Gtk::Widget& widget);

  // After every change of the stack.
  sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  struct Entry;
  const WizardRoute* find(const std::string& name) const;
  // The index of the entry whose page is `widget` or one of its ancestors.
  std::optional<std::size_t> indexOf(const Gtk::Widget& widget) const;
  std::optional<std::string> following(const std::string& name,
                                       const std::function<std::optional<std::string>(const RouteSettings&)>& rule,
                                       const RouteSettings& settings) const;
  std::unique_ptr<Entry> makeEntry(const std::string& name, std::any arguments);
  void mount(Entry& entry);
  void show(Entry& entry, Gtk::StackTransitionType transition);
  void retire(std::unique_ptr<Entry> entry);
  void dropKeptModels(const std::function<bool(const std::string&)>& which);
  void onTransitionDone();

  std::vector<WizardRoute> routes_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::unique_ptr<Entry>> leaving_;  // pages kept until their slide-out has finished
  std::map<std::string, std::shared_ptr<PageModel>> keptModels_;  // by route, from pages that Back left
  sigc::signal<void()> changed_;
  int serial_ = 0;
};

}  // namespace ornifel_wizard
