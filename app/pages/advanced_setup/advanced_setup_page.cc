/*
 * Shows the mount settings as two text fields and two check boxes over one AdvancedSetupModel.
 * Input goes from a control into the model, and the model's notification leads to refresh(), which
 * writes texts, values and buttons back from the model. The constructor only builds and connects;
 * titles and button labels are first set by refresh(). The next button saves through the model.
 */
#include "app/pages/advanced_setup/advanced_setup_page.h"

#include "app/locale.h"
#include "service/service_registry.h"
#include "wizard/controls/label_direction.h"
#include "wizard/locale_scope.h"

namespace setup_app {

using ornifel_wizard::ValidatedFormField;
using ornifel_wizard::ValidatedFormFieldOptions;
using ornifel_wizard::WizardAction;

namespace {
constexpr int kGap = 12;
constexpr int kLargerGap = 28;
// The text inputs take 70 % of the content's width.
constexpr ornifel_wizard::WizardPage::WidthRule kFieldWidth{.share = 0.7};
}  // namespace

ornifel_wizard::BuiltPage AdvancedSetupPage::create(const ornifel_wizard::RouteSettings& settings) {
  // A model kept with the route is used again, so its edits are still there; only without one is a
  // new model made.
  auto model = settings.keptModelOr<AdvancedSetupModel>([] {
    return std::make_shared<AdvancedSetupModel>(ornifel_service::getService<pendrel_client::PendrelClient>());
  });
  return {Gtk::make_managed<AdvancedSetupPage>(model), model};
}

AdvancedSetupPage::AdvancedSetupPage(std::shared_ptr<AdvancedSetupModel> model)
    : WizardPage(model), model_(std::move(model)) {
  header_.set_xalign(0);
  header_.set_line_wrap(true);
  setHeader(&header_);

  // Built here and not as plain members because their options read model_ and call methods of the
  // page.
  mountLocation_ = std::make_unique<ValidatedFormField>(mountLocationOptions());
  mountOption_ = std::make_unique<ValidatedFormField>(mountOptionOptions());
  // A path and mount options are code: left to right in every language.
  ornifel_wizard::LabelDirection::keepLeftToRight(mountLocation_->entry());
  ornifel_wizard::LabelDirection::keepLeftToRight(mountOption_->entry());
  column_.pack_start(*mountLocation_, Gtk::PACK_SHRINK);
  mountOption_->set_margin_top(kGap);
  column_.pack_start(*mountOption_, Gtk::PACK_SHRINK);
  hostGeneration_.set_margin_top(kLargerGap);
  column_.pack_start(hostGeneration_, Gtk::PACK_SHRINK);
  resolvConfGeneration_.set_margin_top(kGap);
  column_.pack_start(resolvConfGeneration_, Gtk::PACK_SHRINK);
  setScrolledContent(column_, kFieldWidth);

  hostGeneration_.signalChangedByUser().connect([this](bool on) { model_->setEnableHostGeneration(on); });
  resolvConfGeneration_.signalChangedByUser().connect(
      [this](bool on) { model_->setEnableResolvConfGeneration(on); });
  // The options carry fieldWidth(), so a new content width reaches the text fields only by
  // building the options again.
  signalContentWidthChanged().connect([this](int) { refresh(); });
  modelChanged_ = model_->addListener([this] { refresh(); });
}

// The page stays usable meanwhile.
engine::Future<void> AdvancedSetupPage::load() { return model_->loadAdvancedSetup(); }

// The listener captures `this`, and a kept model can outlive the page; left connected, it would
// call refresh() on a destroyed page.
AdvancedSetupPage::~AdvancedSetupPage() { modelChanged_.disconnect(); }

ValidatedFormFieldOptions AdvancedSetupPage::mountLocationOptions() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  // Used for construction and for every refresh, so a field's text, width and callbacks come from
  // one place. The validator applies the same rule as the model's isValid(), so the field's error
  // and the disabled next button agree: "mnt" fails in both, an empty text in neither.
  return {
      .fieldWidth = fieldWidth(),
      .initialValue = model_->mountLocation(),
      .labelText = l10n.advancedSetupMountLocationHint(),
      .onChanged = [this](const std::string& text) { model_->setMountLocation(text); },
      .helperText = l10n.advancedSetupMountLocationHelper(),
      .validator = ornifel_wizard::CallbackValidator(
          [](const std::string& location) { return AdvancedSetupModel::isValidMountLocation(location); },
          l10n.advancedSetupMountLocationInvalid()),
  };
}

ValidatedFormFieldOptions AdvancedSetupPage::mountOptionOptions() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  // No validator: mount options are passed on as typed and do not affect whether the next button
  // is enabled.
  return {
      .fieldWidth = fieldWidth(),
      .initialValue = model_->mountOption(),
      .labelText = l10n.advancedSetupMountOptionHint(),
      .onChanged = [this](const std::string& text) { model_->setMountOption(text); },
      .helperText = l10n.advancedSetupMountOptionHelper(),
  };
}

void AdvancedSetupPage::refresh() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  setTitle(l10n.advancedSetupTitle());
  header_.set_text(l10n.advancedSetupHeader());
  mountLocation_->update(mountLocationOptions());
  mountOption_->update(mountOptionOptions());
  hostGeneration_.setTitle(l10n.advancedSetupHostGenerationTitle());
  hostGeneration_.setSubtitle(l10n.advancedSetupHostGenerationSubtitle());
  hostGeneration_.setChecked(model_->enableHostGeneration());
  resolvConfGeneration_.setTitle(l10n.advancedSetupResolvConfGenerationTitle());
  resolvConfGeneration_.setSubtitle(l10n.advancedSetupResolvConfGenerationSubtitle());
  resolvConfGeneration_.setChecked(model_->enableResolvConfGeneration());
  // The actions are set anew each time because `enabled` is a value computed now: it follows the
  // mount location only through refresh(). onActivated holds its own share of the model instead of
  // reaching through the page.
  setActions({
      WizardAction::back(*this),
      WizardAction::next(*this, {.label = l10n.setupButton(),
                                 .enabled = model_->isValid(),
                                 .highlighted = true,
                                 .onActivated = [model = model_] { return model->saveAdvancedSetup(); },
                                 .failureText = l10n.saveFailedMessage()}),
  });
}

}  // namespace setup_app
