#pragma once
// The frame every wizard page shares: a title, an optional header aligned to the left edge (in
// every text direction), the content filling the height, and a row of buttons at the end edge.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <vector>

#include "wizard/controls/wizard_action.h"
#include "wizard/page_life_cycle.h"

namespace ornifel_wizard {

class WizardPage : public Gtk::Box, public PageLifeCycle {
 public:
  static constexpr int kSpacing = 20;
  // The content's width in the wizard's fixed-size window, until the content is laid out.
  static constexpr int kDefaultContentWidth = 960 - 2 * kSpacing;

  // How wide a form's inputs are: a share of the content's width, less a margin.
  struct WidthRule {
    double share = 1.0;
    int margin = 0;
    int widthFor(int contentWidth) const;
  };

  // `model` is the page's model, whose first load the page starts when first shown.
  explicit WizardPage(std::shared_ptr<PageModel> model = nullptr);
  ~WizardPage() override;

  void setTitle(const Glib::ustring& title);
  // A managed widget, or null for none.
  void setHeader(Gtk::Widget* header);
  void setContent(Gtk::Widget* content);
  // The content of a form: `column` (which the page keeps) in an area that scrolls vertically,
  // its inputs sized by `rule` (fieldWidth()).
  void setScrolledContent(Gtk::Widget& column, WidthRule rule);
  // Takes over the buttons' descriptions (pages call this whenever their model or locale
  // changes). The buttons are updated in place, so focus stays where the user left it; they are
  // made anew only when the number of actions or their kinds change.
  void setActions(std::vector<WizardAction> actions);

  Gtk::Label& titleLabel() { return title_; }
  std::vector<Gtk::Button*> buttons();
  // The width the content is given; pages size their inputs by it.
  int contentWidth() const { return contentWidth_; }
  // The inputs' width by the rule of setScrolledContent().
  int fieldWidth() const { return widthRule_.widthFor(contentWidth_); }
  // After the content's width has changed (not inside the layout pass).
  sigc::signal<void(int)>& signalContentWidthChanged() { return contentWidthChanged_; }
  // The strip above the buttons that says a step failed; hidden until one does.
  Gtk::InfoBar& failureStrip() { return failureStrip_; }
  Gtk::Label& failureLabel() { return failureLabel_; }

 private:
  void press(std::size_t index);
  void stepEnded(std::size_t index);
  void stepFailed(std::size_t index);
  void showFailure(const std::string& text);
  void updateButton(std::size_t index);
  void alignHeader();
  void updateDefault();

  Gtk::Label title_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, kSpacing};
  Gtk::Widget* header_ = nullptr;
  Gtk::Widget* content_ = nullptr;
  Gtk::InfoBar failureStrip_;
  Gtk::Image failureIcon_;
  Gtk::Label failureLabel_;
  Gtk::ButtonBox buttonRow_{Gtk::ORIENTATION_HORIZONTAL};
  int contentWidth_ = kDefaultContentWidth;
  WidthRule widthRule_;
  sigc::connection contentAllocated_;
  sigc::connection widthIdle_;
  sigc::signal<void(int)> contentWidthChanged_;
  std::vector<WizardAction> actions_;
  std::vector<Gtk::Button*> buttons_;  // one per action, owned by the row
  // The action whose step is running; its button ignores presses until the step has ended.
  std::optional<std::size_t> running_;
  std::size_t failedAction_ = 0;  // whose failure the strip tells
};

}  // namespace ornifel_wizard
