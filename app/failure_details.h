#pragma once
// The body that the failure view and the slides' error overlay share, filled from the one
// failure record: what failed, the cause, what to do next (the recovery commands, ready to copy,
// in setup mode; to come back later in reconfigure mode), the log file with a way to its folder,
// and Close.

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/failure.h"
#include "engine/future.h"

namespace setup_app {

// The commands that start the setup over, without prompts.
std::vector<std::string> recoveryCommands(const std::string& distroName);
// As shown: each after "$ ", a line each.
std::string shownCommands(const std::vector<std::string>& commands);
// As copied: a command a line, no prompts.
std::string copiedCommands(const std::vector<std::string>& commands);
// The folder of the log file as a file:// address.
std::string folderUriOf(const std::string& logPath);

struct FailureDetailsSettings {
  bool reconfigure = false;
  std::string distroName = {};
  // The log file being written; none hides its row.
  std::optional<std::string> logPath = std::nullopt;
  // Close ends the program the orderly way; tests give their own.
  std::function<void()> close = {};
  // Opens an address; false when nothing could. The registered URL opener by default.
  std::function<engine::Future<bool>(std::string)> openUrl = {};
};

class FailureDetails : public Gtk::Box {
 public:
  explicit FailureDetails(FailureDetailsSettings settings);

  // Shows `failure` (none empties the cause and the intro).
  void setFailure(std::optional<Failure> failure);
  const std::optional<Failure>& failure() const { return failure_; }

  Gtk::Label& introLabel() { return intro_; }
  Gtk::Label& causeLabel() { return cause_; }
  Gtk::Label& adviceLabel() { return advice_; }
  // The commands block (setup mode only): read-only text, selectable whole.
  Gtk::TextView& commandsView() { return commands_; }
  std::string commandsText() { return commands_.get_buffer()->get_text(); }
  Gtk::Button& copyCommandsButton() { return copyCommands_; }
  Gtk::Box& logRow() { return logRow_; }
  Gtk::Label& logPathLabel() { return logPath_; }
  Gtk::Button& openFolderButton() { return openFolder_; }
  Gtk::Button& closeButton() { return close_; }
  // The dialog shown when nothing could open the folder (null while none shows).
  Gtk::Dialog* folderDialog() { return folderDialog_.get(); }

 private:
  void applyTexts();
  void openFolder();
  static engine::Future<void> openFolderAsync(std::weak_ptr<FailureDetails*> self,
                                              std::function<engine::Future<bool>(std::string)> open,
                                              std::string uri);
  void showFolderDialog();

  FailureDetailsSettings settings_;
  std::optional<Failure> failure_;
  std::vector<std::string> commandList_;
  Gtk::Label intro_;
  Gtk::Label cause_;
  Gtk::Label advice_;
  Gtk::Box commandsRow_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::TextView commands_;
  Gtk::Button copyCommands_;
  Gtk::Box logRow_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label logHeading_;
  Gtk::Box logLine_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label logPath_;
  Gtk::Button openFolder_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button close_;
  std::unique_ptr<Gtk::Dialog> folderDialog_;
  Gtk::Label* folderDialogText_ = nullptr;
  std::shared_ptr<FailureDetails*> alive_ = std::make_shared<FailureDetails*>(this);
};

// Installs the styles of the failure view, the overlay's body and the commands block (once per screen).
void installFailureStyles();

}  // namespace setup_app
