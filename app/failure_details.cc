/*
 * Lays out the panel that explains a failure: cause and advice, recovery commands in setup mode,
 * the log file and a Close button. The constructor builds the widgets once; applyTexts writes the
 * texts that depend on the language or the failure, and runs again when either changes. Opening
 * the log folder is asynchronous and ends in a dialog showing the path if nothing could open it.
 */
#include "app/failure_details.h"

#include <glib.h>

#include "app/locale.h"
#include "wizard/locale_scope.h"
#include "wizard/utils/style_sheet.h"
#include "wizard/utils/url_launcher.h"
#include "wizard/utils/window.h"

namespace setup_app {

namespace {

// Close ends the program right after a copy: the clipboard manager keeps the text past it.
void copyToClipboard(const std::string& text) {
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return;
  clipboard->set_text(text);
  clipboard->store();
}

void wrapping(Gtk::Label& label) {
  label.set_line_wrap(true);
  // Breaks between words, and inside a word only when it is too wide for a line by itself.
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_xalign(0);
  label.set_halign(Gtk::ALIGN_FILL);
}

}  // namespace

void installFailureStyles() { ornifel_wizard::addStyleSheetToScreen("app/failure_details.css"); }

// Listed in the order they are to be run. `wsl --unregister` deletes the named distribution with
// its files, so distroName has to be the one being set up.
std::vector<std::string> recoveryCommands(const std::string& distroName) {
  return {"wsl --unregister " + distroName, "wsl --shutdown", "ornifel2204.exe"};
}

// For reading: commands "a" and "b" become "$ a", a line break and "$ b", with no break at the
// end.
std::string shownCommands(const std::vector<std::string>& commands) {
  std::string text;
  for (const std::string& command : commands) text += (text.empty() ? "$ " : "\n$ ") + command;
  return text;
}

// No "$ " prompts here, and a line break after each command, so the text can be pasted into a
// shell.
std::string copiedCommands(const std::vector<std::string>& commands) {
  std::string text;
  for (const std::string& command : commands) text += command + "\n";
  return text;
}

std::string folderUriOf(const std::string& logPath) {
  gchar* folder = g_path_get_dirname(logPath.c_str());
  gchar* absolute = g_canonicalize_filename(folder, nullptr);
  gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
  // A failed conversion returns null, from which a std::string must not be built. g_free accepts
  // null, so the clean-up is the same either way.
  std::string result = uri ? uri : "";
  g_free(uri);
  g_free(absolute);
  g_free(folder);
  return result;
}

FailureDetails::FailureDetails(FailureDetailsSettings settings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), settings_(std::move(settings)) {
  installFailureStyles();
  get_style_context()->add_class("failure-details");
  // Both defaults are filled in up front, so later code can call close and openUrl without testing
  // for an empty function.
  if (!settings_.close) settings_.close = [] { engine::unawaited(ornifel_wizard::closeWindow()); };
  if (!settings_.openUrl) settings_.openUrl = [](std::string url) { return ornifel_wizard::launchUrl(std::move(url)); };

  for (Gtk::Label* label : {&intro_, &cause_, &advice_, &logHeading_, &logPath_})
    label->get_style_context()->add_class("failure-text");
  for (Gtk::Label* label : {&intro_, &cause_, &advice_}) wrapping(*label);
  intro_.get_style_context()->add_class("failure-intro");
  cause_.get_style_context()->add_class("failure-cause");
  pack_start(intro_, Gtk::PACK_SHRINK);
  pack_start(cause_, Gtk::PACK_SHRINK);
  pack_start(advice_, Gtk::PACK_SHRINK);

  // Setup mode: the commands that start over, as one block that can be selected whole.
  if (!settings_.reconfigure) {
    // Kept in a member because the copy handler reads it at click time, and copies it without the
    // prompts shown in the text view.
    commandList_ = recoveryCommands(settings_.distroName);
    const std::string shown = shownCommands(commandList_);
    commands_.get_buffer()->set_text(shown);
    commands_.set_editable(false);
    commands_.set_cursor_visible(false);
    commands_.set_wrap_mode(Gtk::WRAP_NONE);
    commands_.set_left_margin(12);
    commands_.set_right_margin(12);
    commands_.set_top_margin(8);
    commands_.set_bottom_margin(8);
    commands_.set_direction(Gtk::TEXT_DIR_LTR);  // commands read left to right in every language
    commands_.get_style_context()->add_class("failure-commands");
    commands_.get_accessible()->set_name(shown);
    commandsRow_.pack_start(commands_, Gtk::PACK_SHRINK);
    copyCommands_.set_halign(Gtk::ALIGN_START);
    copyCommands_.signal_clicked().connect([this] { copyToClipboard(copiedCommands(commandList_)); });
    commandsRow_.pack_start(copyCommands_, Gtk::PACK_SHRINK);
    pack_start(commandsRow_, Gtk::PACK_SHRINK);
  }

  // The log file, when one is being written.
  wrapping(logHeading_);
  logRow_.pack_start(logHeading_, Gtk::PACK_SHRINK);
  // Selectable with the pointer; the keyboard goes to the controls only.
  logPath_.set_selectable(true);
  logPath_.set_can_focus(false);
  logPath_.set_xalign(0);
  logPath_.set_line_wrap(true);
  // A long path may offer no word boundary, so it can break at any character.
  logPath_.set_line_wrap_mode(Pango::WRAP_CHAR);
  logPath_.set_direction(Gtk::TEXT_DIR_LTR);
  logPath_.get_style_context()->add_class("failure-log-path");
  logLine_.pack_start(logPath_, Gtk::PACK_EXPAND_WIDGET);
  openFolder_.set_valign(Gtk::ALIGN_CENTER);
  openFolder_.signal_clicked().connect([this] { openFolder(); });
  logLine_.pack_start(openFolder_, Gtk::PACK_SHRINK);
  logRow_.pack_start(logLine_, Gtk::PACK_SHRINK);
  pack_start(logRow_, Gtk::PACK_SHRINK);
  if (settings_.logPath) logPath_.set_text(*settings_.logPath);

  close_.get_style_context()->add_class("suggested-action");
  close_.signal_clicked().connect([this] { settings_.close(); });
  buttons_.pack_end(close_, Gtk::PACK_SHRINK);
  pack_start(buttons_, Gtk::PACK_SHRINK);

  // Order matters: show_all skips a widget marked no-show-all together with its children, so
  // marking logRow_ earlier would leave its contents hidden. Marked afterwards, the row and the
  // intro keep their own visibility when a parent calls show_all later.
  show_all();
  logRow_.set_no_show_all(true);
  logRow_.set_visible(settings_.logPath.has_value());
  intro_.set_no_show_all(true);
  intro_.hide();

  ornifel_wizard::onLocale(*this, [this](const ornifel_wizard::Locale&) { applyTexts(); });
}

// The failure is stored as well as shown, so that a later language change can word it again.
// Passing nullopt hides the cause and the intro.
void FailureDetails::setFailure(std::optional<Failure> failure) {
  failure_ = std::move(failure);
  applyTexts();
}

void FailureDetails::applyTexts() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  const bool installationFailed = failure_ && failure_->kind == FailureKind::installationFailed;
  intro_.set_text(installationFailed ? l10n.setupFailedText() : "");
  intro_.set_visible(installationFailed);
  cause_.set_text(failure_ ? failureCause(*failure_, l10n) : "");
  cause_.set_visible(failure_.has_value());
  if (settings_.reconfigure) {
    advice_.set_text(l10n.failureReconfigureAdvice());
  } else {
    // The overlay's own text, without the blank lines that framed it among the slide's spans.
    std::string text = l10n.installationSlidesErrorText();
    const auto first = text.find_first_not_of('\n');
    const auto last = text.find_last_not_of('\n');
    // In "\n\nRetry\nnow\n" the first other character is at 2 and the last at 10, so substr(2, 9)
    // leaves "Retry\nnow" with its inner break. Text made only of line breaks gives npos, on which
    // substr would throw.
    advice_.set_text(first == std::string::npos ? "" : text.substr(first, last - first + 1));
    copyCommands_.set_label(l10n.failureCopyCommands());
  }
  logHeading_.set_text(l10n.failureLogFile());
  openFolder_.set_label(l10n.failureOpenLogFolder());
  close_.set_label(l10n.failureClose());
  if (folderDialog_) {
    folderDialog_->set_title(l10n.failureLogFile());
    if (folderDialogText_) folderDialogText_->set_text(l10n.failureLogFolderUnavailable());
  }
}

void FailureDetails::openFolder() {
  if (!settings_.logPath) return;
  const std::string uri = folderUriOf(*settings_.logPath);
  // With no address there is nothing to launch, so the path is shown at once.
  if (uri.empty()) {
    showFolderDialog();
    return;
  }
  engine::unawaited(openFolderAsync(alive_, settings_.openUrl, uri));
}

// Takes its parameters by value because the coroutine frame keeps them across the wait, where
// references could dangle. The widget may go away meanwhile, so it is reached only through the
// weak pointer, and a refusal that comes too late is dropped.
engine::Future<void> FailureDetails::openFolderAsync(std::weak_ptr<FailureDetails*> self,
                                                     std::function<engine::Future<bool>(std::string)> open,
                                                     std::string uri) {
  bool opened = false;
  // Covers the call as well as the wait: a launcher that throws counts as one that answered false.
  try {
    engine::Future<bool> launched = open(uri);
    opened = co_await launched;
  } catch (...) {
    opened = false;
  }
  if (opened) co_return;
  if (auto alive = self.lock()) (*alive)->showFolderDialog();
}

// Nothing could open the folder: the path, to be copied and found by hand.
void FailureDetails::showFolderDialog() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  // Built on first use, then reused, since closing it only hides it.
  if (!folderDialog_) {
    folderDialog_ = std::make_unique<Gtk::Dialog>(l10n.failureLogFile(), false);
    // While the panel is in no window, the top-level widget is not a Gtk::Window: the cast gives
    // null and the dialog gets no parent.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) folderDialog_->set_transient_for(*window);
    auto* area = folderDialog_->get_content_area();
    area->set_spacing(8);
    area->set_border_width(12);
    folderDialogText_ = Gtk::make_managed<Gtk::Label>(l10n.failureLogFolderUnavailable());
    wrapping(*folderDialogText_);
    area->pack_start(*folderDialogText_, Gtk::PACK_SHRINK);
    auto* path = Gtk::make_managed<Gtk::Label>(settings_.logPath.value_or(""));
    path->set_selectable(true);
    path->set_can_focus(false);
    path->set_xalign(0);
    path->set_direction(Gtk::TEXT_DIR_LTR);
    path->get_style_context()->add_class("failure-log-path");
    area->pack_start(*path, Gtk::PACK_SHRINK);
    auto* copy = Gtk::make_managed<Gtk::Button>(l10n.failureCopyPath());
    copy->set_halign(Gtk::ALIGN_START);
    const std::string logPath = settings_.logPath.value_or("");
    copy->signal_clicked().connect([logPath] { copyToClipboard(logPath); });
    area->pack_start(*copy, Gtk::PACK_SHRINK);
    folderDialog_->add_button(l10n.failureClose(), Gtk::RESPONSE_CLOSE);
    // Connected to any response, so the window's own close button hides the dialog just as the
    // Close button does.
    folderDialog_->signal_response().connect([this](int) { folderDialog_->hide(); });
    area->show_all();
  }
  folderDialog_->present();
}

}  // namespace setup_app
