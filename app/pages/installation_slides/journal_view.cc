/*
 * Gives the shared log view the journal's look; the text size is worked out from the desktop's
 * font setting when the view is built.
 */
#include "app/pages/installation_slides/journal_view.h"

#include <gtkmm.h>

namespace setup_app {

namespace {

// The theme's large body text: a seventh larger than its body text.
double largeBodyPoints() {
  auto settings = Gtk::Settings::get_default();
  const Pango::FontDescription font(settings ? settings->property_gtk_font_name().get_value() : "Sans 10");
  // Pango stores sizes in units of 1/1024 point: "Sans 11" gives 11264 / 1024 = 11, which becomes
  // about 12.6 below. A font without a size counts as 10.
  const double body = font.get_size() > 0 ? static_cast<double>(font.get_size()) / PANGO_SCALE : 10.0;
  return body * 16.0 / 14.0;
}

ornifel_controls::LogViewStyle journalStyle() {
  return ornifel_controls::LogViewStyle{
      .fontFamily = "Ornifel Mono, monospace",
      .fontSize = largeBodyPoints(),
      .background = "#000000",
      .foreground = "#e6e6e6",
  };
}

}  // namespace

JournalView::JournalView(engine::Stream<std::string> journal) : LogView(std::move(journal), journalStyle()) {
  get_style_context()->add_class("journal-view");
}

}  // namespace setup_app
