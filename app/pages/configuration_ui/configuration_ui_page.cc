/*
 * Shows four check boxes in two labelled groups over one ConfigurationUIModel. A click sets one
 * flag in the model; the model's notification runs refresh(), which writes all texts and check
 * marks back from it, and values that arrive through load() are shown the same way. Headings and
 * groups are built once in the constructor, and their texts come with refresh().
 */
#include "app/pages/configuration_ui/configuration_ui_page.h"

#include "app/locale.h"
#include "service/service_registry.h"
#include "wizard/locale_scope.h"

namespace setup_app {

using ornifel_wizard::TitledCheckBox;
using ornifel_wizard::WizardAction;

namespace {
constexpr int kGap = 12;
constexpr int kSectionGap = 28;

// A group that screen readers announce with its heading's text.
void makeSection(Gtk::Box& section, Gtk::Label& heading) {
  auto group = section.get_accessible();
  group->set_role(Atk::ROLE_PANEL);
  // ATK does not add the reverse relation by itself, so both directions are set: the group names
  // its label, and the label names its group.
  atk_object_add_relationship(group->gobj(), ATK_RELATION_LABELLED_BY, heading.get_accessible()->gobj());
  atk_object_add_relationship(heading.get_accessible()->gobj(), ATK_RELATION_LABEL_FOR, group->gobj());
  // Packed here, before the caller adds the check boxes, so the heading stands on top of its
  // group.
  section.pack_start(heading, Gtk::PACK_SHRINK);
}

// Sets everything but the text. The bold attribute has no text range, so it still covers the whole
// heading after refresh() changes the text for another language.
void makeHeading(Gtk::Label& heading) {
  heading.set_xalign(0);
  heading.set_line_wrap(true);
  heading.get_style_context()->add_class("heading");
  Pango::AttrList bold;
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  bold.insert(weight);
  heading.set_attributes(bold);
  heading.get_accessible()->set_role(Atk::ROLE_HEADING);
  heading.set_margin_bottom(8);
}
}  // namespace

ornifel_wizard::BuiltPage ConfigurationUIPage::create(const ornifel_wizard::RouteSettings& settings) {
  // Going back to this page with a kept model shows the choices made earlier; the factory runs
  // only when there is none.
  auto model = settings.keptModelOr<ConfigurationUIModel>([] {
    return std::make_shared<ConfigurationUIModel>(ornifel_service::getService<pendrel_client::PendrelClient>());
  });
  return {Gtk::make_managed<ConfigurationUIPage>(model), model};
}

ConfigurationUIPage::ConfigurationUIPage(std::shared_ptr<ConfigurationUIModel> model)
    : WizardPage(model), model_(std::move(model)) {
  makeHeading(autoMountHeading_);
  makeHeading(interoperabilityHeading_);
  // Headings are styled before they are packed, and each section is filled from top to bottom:
  // heading, main switch, then the related one with a gap above it.
  makeSection(autoMountSection_, autoMountHeading_);
  autoMountSection_.pack_start(automount_, Gtk::PACK_SHRINK);
  mountFstab_.set_margin_top(kGap);
  autoMountSection_.pack_start(mountFstab_, Gtk::PACK_SHRINK);
  makeSection(interoperabilitySection_, interoperabilityHeading_);
  interoperabilitySection_.set_margin_top(kSectionGap);
  interoperabilitySection_.pack_start(interop_, Gtk::PACK_SHRINK);
  appendWindowsPath_.set_margin_top(kGap);
  interoperabilitySection_.pack_start(appendWindowsPath_, Gtk::PACK_SHRINK);
  column_.pack_start(autoMountSection_, Gtk::PACK_SHRINK);
  column_.pack_start(interoperabilitySection_, Gtk::PACK_SHRINK);
  setScrolledContent(column_, {});  // check boxes only: they take the whole width

  // Each setting stands alone: turning off automount leaves /etc/fstab as it is.
  automount_.signalChangedByUser().connect([this](bool on) { model_->setAutomountEnabled(on); });
  mountFstab_.signalChangedByUser().connect([this](bool on) { model_->setAutomountMountfstab(on); });
  interop_.signalChangedByUser().connect([this](bool on) { model_->setInteropEnabled(on); });
  appendWindowsPath_.signalChangedByUser().connect([this](bool on) { model_->setInteropAppendwindowspath(on); });
  // Connected last, when all controls that refresh() touches have been put in place.
  modelChanged_ = model_->addListener([this] { refresh(); });
}

engine::Future<void> ConfigurationUIPage::load() { return model_->loadConfiguration(); }

// The model may live on with the route, and its listener captures `this`; without the disconnect,
// a later notification would reach a destroyed page.
ConfigurationUIPage::~ConfigurationUIPage() { modelChanged_.disconnect(); }

void ConfigurationUIPage::refresh() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  setTitle(l10n.configurationUITitle());
  autoMountHeading_.set_text(l10n.configurationUIAutoMountHeader());
  // The accessible name repeats the heading's text and has to be set with it, or screen readers
  // would keep the former language's name.
  autoMountSection_.get_accessible()->set_name(l10n.configurationUIAutoMountHeader());
  interoperabilityHeading_.set_text(l10n.configurationUIInteroperabilityHeader());
  interoperabilitySection_.get_accessible()->set_name(l10n.configurationUIInteroperabilityHeader());
  // `box` is a reference, so the loop changes the page's own check boxes; the texts are copies
  // that live until the loop ends.
  struct Row {
    TitledCheckBox& box;
    std::string title;
    std::string subtitle;
    bool checked;
  };
  for (const Row& row : {
           Row{automount_, l10n.configurationUIAutoMountTitle(), l10n.configurationUIAutoMountSubtitle(),
               model_->automountEnabled()},
           Row{mountFstab_, l10n.configurationUIMountFstabTitle(), l10n.configurationUIMountFstabSubtitle(),
               model_->automountMountfstab()},
           Row{interop_, l10n.configurationUIInteroperabilityTitle(),
               l10n.configurationUIInteroperabilitySubtitle(), model_->interopEnabled()},
           Row{appendWindowsPath_, l10n.configurationUIInteropAppendWindowsPathTitle(),
               l10n.configurationUIInteropAppendWindowsPathSubtitle(), model_->interopAppendwindowspath()},
       }) {
    row.box.setTitle(row.title);
    row.box.setSubtitle(row.subtitle);
    // The model decides what is checked. If loading brings automountEnabled as false, the box is
    // cleared here, while the fstab box keeps following its own flag.
    row.box.setChecked(row.checked);
  }
  // No `enabled` is given, unlike on the page with a mount location: four on/off values have no
  // invalid combination to hold back. The save callback owns a share of the model, so it does not
  // depend on the page.
  setActions({
      WizardAction::back(*this),
      WizardAction::next(*this, {.label = l10n.saveButton(),
                                 .highlighted = true,
                                 .onActivated = [model = model_] { return model->saveConfiguration(); },
                                 .failureText = l10n.saveFailedMessage()}),
  });
}

}  // namespace setup_app
