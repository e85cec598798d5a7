#pragma once
// What slides over the show when the installation fails: the slide with the sick face and
// "Oh, no!", and the body that the failure view shares (the cause, the commands that start
// over, the log file, Close), filled from the failure record.

#include <gtkmm.h>

#include <optional>
#include <string>

#include "app/failure_details.h"
#include "app/pages/installation_slides/slide.h"

namespace setup_app {

class FailureOverlay : public Gtk::EventBox {
 public:
  explicit FailureOverlay(FailureDetailsSettings settings);
  Slide& slide() { return *slide_; }
  FailureDetails& details() { return *details_; }

  void setFailure(std::optional<Failure> failure) { details_->setFailure(std::move(failure)); }

 private:
  Slide* slide_;
  FailureDetails* details_;
};

}  // namespace setup_app
