/*
 * Shows a spinner and two texts while ApplyingChangesModel waits for the server to finish and
 * requests the reboot. The page starts that wait itself, as the last step of its constructor, and
 * offers no buttons.
 */
#include "app/pages/applying_changes/applying_changes_page.h"

#include "app/locale.h"
#include "service/service_registry.h"

namespace setup_app {

namespace {
// Null where the program did not register one (a page tried on its own).
template <class T>
std::shared_ptr<T> registeredOrNull() {
  // Only a registry error becomes null; other exceptions pass through. The model accepts null for
  // both services fetched this way.
  try {
    return ornifel_service::getService<T>();
  } catch (const ornifel_service::ServiceRegistryError&) {
    return nullptr;
  }
}
}  // namespace

ornifel_wizard::BuiltPage ApplyingChangesPage::create(const ornifel_wizard::RouteSettings&) {
  // Always a new model, since init() is meant to run once for each. Monitor and client are
  // required: a missing one throws out of create().
  auto model = std::make_shared<ApplyingChangesModel>(
      ornifel_service::getService<pendrel_client::PendrelStatusMonitor>(),
      ornifel_service::getService<pendrel_client::PendrelClient>(),
      registeredOrNull<FailureService>(), registeredOrNull<ServerWatch>());
  auto* page = Gtk::make_managed<ApplyingChangesPage>(model);
  return {page, model};
}

ApplyingChangesPage::ApplyingChangesPage(std::shared_ptr<ApplyingChangesModel> model)
    : WizardPage(model), model_(std::move(model)) {
  get_style_context()->add_class("applying-changes-page");
  spinner_.set_size_request(48, 48);
  spinner_.start();
  disclaimer_.set_line_wrap(true);
  disclaimer_.set_justify(Gtk::JUSTIFY_CENTER);
  disclaimer_.get_style_context()->add_class("dim-label");
  Pango::AttrList small;
  // 0.9 of the normal size, so a 10 pt font shows at 9 pt. The attribute has no text range of its
  // own and covers whatever refresh() sets later.
  auto scale = Pango::Attribute::create_attr_scale(0.9);
  small.insert(scale);
  disclaimer_.set_attributes(small);
  message_.set_line_wrap(true);
  message_.set_justify(Gtk::JUSTIFY_CENTER);

  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(spinner_, Gtk::PACK_SHRINK);
  column_.pack_start(message_, Gtk::PACK_SHRINK);
  column_.pack_start(disclaimer_, Gtk::PACK_SHRINK);
  column_.show_all();
  setContent(&column_);
  // An empty list: there is nothing to go back to or confirm here.
  setActions({});

  // The page does not follow the model: its notifications change nothing on screen.
  model_->init();
}

void ApplyingChangesPage::refresh() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  setTitle(l10n.setupCompleteTitle());
  message_.set_text(l10n.applyingChanges());
  disclaimer_.set_text(l10n.applyingChangesDisclaimer());
}

}  // namespace setup_app
