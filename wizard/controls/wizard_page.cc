/*
 * Lays out a wizard page and runs its buttons. setActions() matches one button to each description
 * by index; a click goes through press(), which starts the runAction() coroutine, and that awaits
 * the page's step, navigates, and reports back through stepFailed() and stepEnded(). A step can
 * outlast the page or its list of actions, so the callbacks test the alive token first and the
 * index afterwards. Content width takes its own path: a new width is stored during allocation and
 * signalled later from an idle handler.
 */
#include "wizard/controls/wizard_page.h"

#include <algorithm>

#include "wizard/navigator.h"
#include "wizard/utils/style_sheet.h"

namespace ornifel_wizard {

namespace {

// Runs the page's step, then navigates unless the page left the wizard meanwhile. A failing
// step ends the press: the error reaches the uncaught-error handler and the user stays.
engine::Future<void> runAction(std::function<engine::Future<void>()> step, std::function<void()> navigation,
                              AliveToken page, EntryToken entry, bool inWizard, std::function<void()> ended,
                              std::function<void()> failed) {
  // The destructor calls ended() on every way out while the page lives: after navigation, on the
  // early return, and after a failure, when failed() has already run. The button thus stays
  // insensitive until navigation has been called.
  struct EndOnExit {
    AliveToken page;
    std::function<void()> ended;
    ~EndOnExit() {
      if (!page.expired() && ended) ended();
    }
  } endOnExit{page, std::move(ended)};
  if (step) {
    try {
      engine::Future<void> stepDone = step();
      co_await stepDone;
    } catch (...) {
      if (!page.expired()) failed();
      throw;
    }
  }
  // Outside a wizard press() passes a default EntryToken, and inWizard keeps that from blocking
  // the navigation. The page check is needed because the callbacks hold a bare page pointer.
  if (page.expired() || (inWizard && entry.expired())) co_return;
  if (navigation) navigation();
}

}  // namespace

// The product is cut to whole pixels before the margin comes off: width 921, share 0.5 and margin
// 10 give 460 - 10 = 450. The floor of 1 keeps the result positive, as ValidatedFormField
// requires.
int WizardPage::WidthRule::widthFor(int contentWidth) const {
  return std::max(1, static_cast<int>(contentWidth * share) - margin);
}

WizardPage::WizardPage(std::shared_ptr<PageModel> model)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), PageLifeCycle(*this, std::move(model)) {
  get_style_context()->add_class("wizard-page");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  // Wraps at the page's width: a long title (or large text) must not widen the window, whose
  // size is fixed.
  title_.set_max_width_chars(1);
  title_.get_style_context()->add_class("title-1");
  title_.set_margin_start(kSpacing);
  title_.set_margin_end(kSpacing);
  title_.set_margin_top(kSpacing);
  Pango::AttrList attributes;
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  auto scale = Pango::Attribute::create_attr_scale(1.6);
  attributes.insert(weight);
  attributes.insert(scale);
  title_.set_attributes(attributes);
  title_.get_accessible()->set_role(Atk::ROLE_HEADING);  // screen readers announce the page by it
  pack_start(title_, Gtk::PACK_SHRINK);

  body_.set_margin_start(kSpacing);
  body_.set_margin_end(kSpacing);
  body_.set_margin_top(kSpacing);
  body_.set_margin_bottom(kSpacing);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  failureStrip_.set_message_type(Gtk::MESSAGE_ERROR);
  failureLabel_.set_line_wrap(true);
  failureLabel_.set_xalign(0);
  failureIcon_.set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  failureIcon_.get_style_context()->add_provider(styleSheet("wizard/controls/wizard_page.css"),
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  auto* content = static_cast<Gtk::Box*>(failureStrip_.get_content_area());
  content->set_spacing(12);
  content->pack_start(failureIcon_, Gtk::PACK_SHRINK);
  content->pack_start(failureLabel_, Gtk::PACK_EXPAND_WIDGET);
  // Shown one by one, because the no-show-all flag set below stops the final show_all() at the
  // strip, which itself stays hidden until showFailure().
  failureIcon_.show();
  failureLabel_.show();
  failureStrip_.set_no_show_all(true);
  // Screen readers announce an alert as it appears, by its text.
  failureStrip_.get_accessible()->set_role(Atk::ROLE_ALERT);

  buttonRow_.set_layout(Gtk::BUTTONBOX_END);
  buttonRow_.set_spacing(8);
  body_.pack_end(buttonRow_, Gtk::PACK_SHRINK);
  body_.pack_end(failureStrip_, Gtk::PACK_SHRINK);  // above the buttons

  signal_map().connect([this] { updateDefault(); });
  signal_direction_changed().connect([this](Gtk::TextDirection) { alignHeader(); });
  show_all();
}

// A pending idle handler captures this and must not run after the page is gone.
WizardPage::~WizardPage() { widthIdle_.disconnect(); }

void WizardPage::setTitle(const Glib::ustring& title) { title_.set_text(title); }

// Takes over a managed widget and deletes the previous one. Without the early return, passing the
// current header again would delete it and then pack it.
void WizardPage::setHeader(Gtk::Widget* header) {
  if (header_ == header) return;
  if (header_) {
    body_.remove(*header_);
    delete header_;  // a removed managed child would only float again
  }
  header_ = header;
  if (header_) {
    alignHeader();
    body_.pack_start(*header_, Gtk::PACK_SHRINK);
    body_.reorder_child(*header_, 0);
    header_->show();
  }
}

// GTK mirrors the start edge in right-to-left languages; the header stays on the left.
void WizardPage::alignHeader() {
  if (header_)
    header_->set_halign(header_->get_direction() == Gtk::TEXT_DIR_RTL ? Gtk::ALIGN_END : Gtk::ALIGN_START);
}

void WizardPage::setContent(Gtk::Widget* content) {
  if (content_ == content) return;
  if (content_) {
    contentAllocated_.disconnect();
    body_.remove(*content_);
    delete content_;
  }
  content_ = content;
  if (content_) {
    body_.pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    body_.reorder_child(*content_, header_ ? 1 : 0);
    content_->show();
    contentAllocated_ = content_->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
      if (allocation.get_width() == contentWidth_) return;
      contentWidth_ = allocation.get_width();
      // Not inside the allocation pass: widths set from it would ask for another one.
      widthIdle_.disconnect();
      // Replacing the pending handler merges a burst: widths 900 and then 880 before the loop is
      // idle give one signal, with 880. Returning false makes it run once.
      widthIdle_ = Glib::signal_idle().connect([this] {
        contentWidthChanged_.emit(contentWidth_);
        return false;
      });
    });
  }
}

void WizardPage::setScrolledContent(Gtk::Widget& column, WidthRule rule) {
  widthRule_ = rule;
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_can_focus(false);  // the controls take the focus, not an unnamed stop around them
  scroller->add(column);
  scroller->show_all();
  setContent(scroller);
}

// Buttons are reused only when the number and order of forward flags match: back and next with new
// captions keep them, next alone rebuilds the row.
void WizardPage::setActions(std::vector<WizardAction> actions) {
  bool sameKinds = actions.size() == actions_.size();
  for (std::size_t i = 0; sameKinds && i < actions.size(); ++i) sameKinds = actions[i].forward == actions_[i].forward;
  if (!sameKinds) {
    for (Gtk::Button* button : buttons_) {
      buttonRow_.remove(*button);
      delete button;
    }
    buttons_.clear();
    // The indexes now mean new buttons; with running_ empty, stepEnded() ignores the end of an
    // earlier step.
    running_.reset();
    for (std::size_t i = 0; i < actions.size(); ++i) {
      auto* button = new Gtk::Button();
      // Binds the position, not the action, so a reused button runs the description stored last.
      button->signal_clicked().connect([this, i] { press(i); });
      buttonRow_.pack_start(*button);
      button->show();
      buttons_.push_back(button);
    }
  }
  actions_ = std::move(actions);
  for (std::size_t i = 0; i < actions_.size(); ++i) updateButton(i);
  // A strip on show follows the page's texts (a new language).
  if (failureStrip_.get_visible() && failedAction_ < actions_.size() && actions_[failedAction_].failureText)
    showFailure(*actions_[failedAction_].failureText);
  updateDefault();
}

void WizardPage::updateButton(std::size_t index) {
  const WizardAction& action = actions_[index];
  Gtk::Button& button = *buttons_[index];
  if (button.get_label() != action.label) button.set_label(action.label);
  auto style = button.get_style_context();
  if (action.highlighted.value_or(false))
    style->add_class("suggested-action");
  else
    style->remove_class("suggested-action");
  button.set_sensitive(action.isEnabled() && running_ != index);
}

std::vector<Gtk::Button*> WizardPage::buttons() { return buttons_; }

void WizardPage::press(std::size_t index) {
  if (index >= actions_.size() || !actions_[index].isEnabled() || running_ == index) return;
  const WizardAction& action = actions_[index];
  Navigator* wizard = Navigator::of(*this);
  EntryToken entry = wizard ? wizard->tokenOf(*this) : EntryToken();
  failureStrip_.hide();
  if (action.onActivated) {
    // Set before the step starts, so that stepEnded() finds it even when the step finishes at
    // once. Actions without a step never count as running.
    running_ = index;
    updateButton(index);
  }
  AliveToken alive = aliveToken();
  // The step and navigation are passed by value, so a setActions() call during the step does not
  // change what is running.
  engine::unawaited(runAction(
      action.onActivated, action.navigation, alive, entry, wizard != nullptr,
      [this, alive, index] {
        if (!alive.expired()) stepEnded(index);
      },
      [this, alive, index] {
        if (!alive.expired()) stepFailed(index);
      }));
}

void WizardPage::showFailure(const std::string& text) {
  failureLabel_.set_text(text);
  failureStrip_.get_accessible()->set_name(text);
  failureStrip_.show();
}

void WizardPage::stepFailed(std::size_t index) {
  // The list may have shrunk while the step ran. Without a failure text the strip stays hidden,
  // but runAction() still rethrows the error.
  if (index >= actions_.size() || !actions_[index].failureText) return;
  failedAction_ = index;
  showFailure(*actions_[index].failureText);
}

void WizardPage::stepEnded(std::size_t index) {
  if (running_ != index) return;
  running_.reset();
  if (index < actions_.size()) updateButton(index);
}

// Enter activates the highlighted forward button, or the only enabled forward one.
void WizardPage::updateDefault() {
  const auto& buttons = buttons_;
  Gtk::Button* chosen = nullptr;
  int forwardEnabled = 0;
  Gtk::Button* onlyForward = nullptr;
  // Two enabled forward actions with neither highlighted choose none and leave the current default
  // alone; of several highlighted ones the first wins.
  for (std::size_t i = 0; i < actions_.size() && i < buttons.size(); ++i) {
    const WizardAction& a = actions_[i];
    if (!a.forward || !a.isEnabled()) continue;
    ++forwardEnabled;
    onlyForward = buttons[i];
    if (a.highlighted.value_or(false) && !chosen) chosen = buttons[i];
  }
  if (!chosen && forwardEnabled == 1) chosen = onlyForward;
  // An unmapped page must not take the window's default; the map handler from the constructor
  // calls this again once the page shows.
  if (!chosen || !get_mapped()) return;
  chosen->set_can_default(true);
  chosen->grab_default();
}

}  // namespace ornifel_wizard

