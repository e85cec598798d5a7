#pragma once
// A label for a formatted page header written as a small HTML fragment: text, links, line
// breaks, bold and italic. Links read like the text around them (body colour, no underline)
// and open in the desktop's handler on a click or on Enter while focused.

#include <gtkmm/label.h>

#include <string>
#include <string_view>

namespace ornifel_wizard {

// Pango markup for the fragment. Entities are decoded (named: amp, lt, gt, quot, apos, nbsp;
// and numeric ones), <a href>, <br>, <b>/<strong>, <i>/<em> and <u> are kept, every other tag
// is dropped with its text kept, and text that is not valid UTF-8 is repaired. With
// `plainLinks`, link text is not underlined.
std::string htmlToPangoMarkup(std::string_view html, bool plainLinks = true);

// Names each link of a label after its text, which GTK leaves to nobody (screen readers would
// announce a nameless link): now, and whenever GTK makes the links anew (a new markup, the
// label entering a window).
void nameLinks(Gtk::Label& label);

class HtmlLabel : public Gtk::Label {
 public:
  HtmlLabel();

  void setHtml(std::string_view html);
  const std::string& html() const { return html_; }

 private:
  std::string html_;
};

}  // namespace ornifel_wizard
