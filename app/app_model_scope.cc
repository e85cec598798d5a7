/*
 * Hands the model holder down the widget tree: providing, looking up and following all go through
 * one shared TreeValue.
 */
#include "app/app_model_scope.h"

#include "wizard/tree_value.h"

namespace setup_app {
namespace {

const ornifel_wizard::TreeValue<AppModel>& appModelValue() {
  // Built on the first call and shared by later ones, so that providers and followers use the same
  // object.
  static const ornifel_wizard::TreeValue<AppModel> value("ornifel-app-model-holder");
  return value;
}

}  // namespace

void provideAppModel(Gtk::Widget& root, std::shared_ptr<AppModelHolder> holder) {
  appModelValue().provide(root, std::move(holder));
}

std::shared_ptr<AppModelHolder> appModelHolderOf(Gtk::Widget& widget) { return appModelValue().holderOf(widget); }

void onAppModel(Gtk::Widget& widget, std::function<void(const AppModel&)> apply) {
  appModelValue().follow(widget, std::move(apply));
}

}  // namespace setup_app
