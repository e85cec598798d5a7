/*
 * Builds the failure slide once, with the shared details under its heading; a failure reported
 * later changes only those details, through setFailure().
 */
#include "app/pages/installation_slides/failure_overlay.h"

namespace setup_app {

FailureOverlay::FailureOverlay(FailureDetailsSettings settings) {
  get_style_context()->add_class("error-screen");
  auto* face = Gtk::make_managed<Gtk::Image>();
  face->set_from_icon_name("face-sick-symbolic", Gtk::ICON_SIZE_DIALOG);
  face->set_pixel_size(192);
  // "Oh, no!" is the same in every language.
  slide_ = Gtk::make_managed<Slide>(face, &AppLocalizations::installationSlidesErrorTitle, "Oh, no!");
  // The settings are moved from here, so nothing below may read them.
  details_ = Gtk::make_managed<FailureDetails>(std::move(settings));
  details_->set_margin_top(16);
  slide_->addBelowHeading(*details_);
  add(*slide_);
  slide_->show();
}

}  // namespace setup_app
