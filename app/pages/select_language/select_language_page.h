#pragma once
// "Select your language": the offered languages under their own names, the best match for the
// window's language preselected; a pick shows the whole window in that language at once. Next
// sends the locale and the language-pack choice to the server without waiting.

#include <gtkmm.h>

#include <memory>
#include <optional>

#include "app/pages/select_language/iso_language_names.h"
#include "app/pages/select_language/select_language_model.h"
#include "wizard/controls/titled_check_box.h"
#include "wizard/controls/wizard_page.h"
#include "wizard/navigator.h"

namespace setup_app {

// The list of languages as one stop of the Tab chain: GTK's list box would take Tab as the
// next row, so that leaving a list of 73 languages took as many presses. Tab and Shift+Tab
// enter on the selected language and leave from any; the arrows move inside.
class LanguageList : public Gtk::ListBox {
 protected:
  bool on_focus(Gtk::DirectionType direction) override;
};

class SelectLanguagePage : public ornifel_wizard::WizardPage {
 public:
  // The factory of "/select-language".
  static ornifel_wizard::BuiltPage create(const ornifel_wizard::RouteSettings& settings);

  explicit SelectLanguagePage(std::shared_ptr<SelectLanguageModel> model);
  // The language a row's name is laid out in.
  static Pango::Language glyphLanguage(const Glib::ustring& name, const SelectLanguageModel::Locale& locale);
  ~SelectLanguagePage() override;

  Gtk::ListBox& list() { return list_; }
  // Filters the list as the user types; typing in the list starts it, Escape clears it.
  Gtk::SearchEntry& search() { return search_; }
  // "No language found", in the list's place while nothing matches.
  const Gtk::Label& noMatch() const { return noMatch_; }
  Gtk::ScrolledWindow& listView() { return scroller_; }
  ornifel_wizard::TitledCheckBox& languagePacks() { return languagePacks_; }

 private:
  // Loads the list, then selects the best match for the window's language and centres it.
  engine::Future<void> load() override;
  void refresh() override;
  static engine::Future<void> open(SelectLanguagePage& page, ornifel_wizard::AliveToken alive,
                                   std::shared_ptr<SelectLanguageModel> model);
  void languagesLoaded();
  void update();
  void updateTexts();
  void syncRows();
  void pick(std::size_t index);
  bool onListKey(GdkEventKey* event);
  void focusRow(int index);
  // The rows the search leaves, in order.
  std::vector<Gtk::ListBoxRow*> shownRows();
  void focusShownRow(int position);
  bool matchesSearch(int index);
  void searchChanged();
  bool onSearchKey(GdkEventKey* event);
  void focusListIfUnfocused();
  void centreSelected();

  std::shared_ptr<SelectLanguageModel> model_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, kSpacing};
  Gtk::Grid halves_;
  // Parents before children: members go in reverse order.
  Gtk::Box listColumn_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label searchLabel_;
  Gtk::SearchEntry search_;
  Gtk::Frame frame_;
  Gtk::ScrolledWindow scroller_;
  LanguageList list_;
  Gtk::Label noMatch_;
  Gtk::Box otherHalf_;
  // What a search is matched against: the names of each language under the UI language in
  // which they were looked up.
  IsoLanguageNames isoNames_;
  std::vector<std::vector<std::string>> searchNames_;
  std::string searchNamesLocale_;
  ornifel_wizard::TitledCheckBox languagePacks_;
  sigc::connection modelChanged_;
  bool centrePending_ = false;
  bool syncingSelection_ = false;
  bool focusGiven_ = false;
};

}  // namespace setup_app
