#pragma once
// Running text reads in the direction of the UI language. Pango gives a paragraph the direction
// of its first strong letter, so in Hebrew a title that begins with a Latin word would read left
// to right and stand at the left edge. GTK 3's labels have no setting for it and make their
// layout anew on every change of text, font or style, so the layout is set again before each use.

#include <gtkmm.h>

namespace ornifel_wizard {

class LabelDirection {
 public:
  // From now on every label takes the base direction of its widget (the UI language's, unless
  // one is set on it) when it is first mapped. Once per process; later calls do nothing.
  static void followWidgetDirectionEverywhere();
  // The same for one label, mapped or not.
  static void followWidgetDirection(Gtk::Label& label);
  // Code, commands, paths, addresses and user names: left to right in every language.
  static void keepLeftToRight(Gtk::Widget& widget);
  // Text in a language of its own (a language's own name): the direction of its first strong letter.
  static void followOwnText(Gtk::Label& label);
  // The direction the label's first line is laid out in.
  static Pango::Direction laidOutDirection(Gtk::Label& label);
};

}  // namespace ornifel_wizard
