#include "app/pages/select_language/select_language_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/locale.h"
#include "localizations/supported_locales.h"
#include "wizard/locale_scope.h"
#include "service/service_registry.h"
#include "wizard/controls/label_direction.h"

namespace setup_app {

bool LanguageList::on_focus(Gtk::DirectionType direction) {
  if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return Gtk::ListBox::on_focus(direction);
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (focus && focus->is_ancestor(*this)) return false;  // leave
  Gtk::ListBoxRow* row = get_selected_row();
  if (!row) row = get_row_at_index(0);
  if (!row) return false;
  row->grab_focus();
  return true;
}

namespace {

// Latin letters that fonts may draw in forms of the language's own: Catalan's middle dot, Dutch
// ij, the Polish kreska, Romanian's comma below, the Sami eng. In Vietnamese, every letter with
// marks (fonts stack them the Vietnamese way).
struct OwnLatinForms {
  const char* language;
  const char* letters;
};
constexpr std::array kOwnLatinForms = {OwnLatinForms{"ca", "ŀĿ"}, OwnLatinForms{"nl", "jJĳĲ"},
                                       OwnLatinForms{"pl", "óśźćńÓŚŹĆŃ"}, OwnLatinForms{"ro", "şţŞŢșțȘȚ"},
                                       OwnLatinForms{"se", "ŋŊ"}};

// Bulgarian, Macedonian and Serbian have forms of their own for Cyrillic letters.
constexpr std::array kOwnCyrillicForms = {"bg", "mk", "sr"};

// The one script a text is written in, marks, spaces and punctuation aside; none for a text with
// two scripts or none.
std::optional<GUnicodeScript> scriptOf(const Glib::ustring& text) {
  std::optional<GUnicodeScript> found;
  for (gunichar c : text) {
    const GUnicodeScript script = g_unichar_get_script(c);
    if (script == G_UNICODE_SCRIPT_COMMON || script == G_UNICODE_SCRIPT_INHERITED) continue;
    if (found && *found != script) return std::nullopt;
    found = script;
  }
  return found;
}

bool hasOwnLatinForms(const Glib::ustring& name, const std::string& language) {
  if (language == "vi") return std::any_of(name.begin(), name.end(), [](gunichar c) { return c > 0x7f; });
  for (const OwnLatinForms& forms : kOwnLatinForms) {
    if (language != forms.language) continue;
    const Glib::ustring letters = forms.letters;
    return std::any_of(name.begin(), name.end(), [&](gunichar c) { return letters.find(c) != Glib::ustring::npos; });
  }
  return false;
}

}  // namespace

// Each language Pango lays text out in costs a font set, shaping plans and glyph caches of its
// own (20 to 70 KiB). A name in Latin or Cyrillic letters comes out the same in any language
// written in them, so such names share one unless their language draws some of their letters its
// own way; every other script keeps its language, which picks its fonts and, for Han, its forms.
Pango::Language SelectLanguagePage::glyphLanguage(const Glib::ustring& name, const SelectLanguageModel::Locale& locale) {
  const std::string& code = locale.languageCode();
  const std::optional<GUnicodeScript> script = scriptOf(name);
  if (script == G_UNICODE_SCRIPT_LATIN && !hasOwnLatinForms(name, code)) return Pango::Language("en");
  if (script == G_UNICODE_SCRIPT_CYRILLIC &&
      std::find(kOwnCyrillicForms.begin(), kOwnCyrillicForms.end(), code) == kOwnCyrillicForms.end())
    return Pango::Language("ru");
  return Pango::Language(code);
}

ornifel_wizard::BuiltPage SelectLanguagePage::create(const ornifel_wizard::RouteSettings& settings) {
  auto model = settings.keptModelOr<SelectLanguageModel>([] {
    return std::make_shared<SelectLanguageModel>(ornifel_service::getService<pendrel_client::PendrelClient>(),
                                                 ornifel_service::getService<LanguageFallbackService>());
  });
  auto* page = Gtk::make_managed<SelectLanguagePage>(model);
  return {page, model};
}

SelectLanguagePage::SelectLanguagePage(std::shared_ptr<SelectLanguageModel> model)
    : WizardPage(model), model_(std::move(model)) {
  get_style_context()->add_class("select-language-page");

  // Arrows only move the focus; a click, Enter or space picks (below).
  list_.set_selection_mode(Gtk::SELECTION_SINGLE);
  list_.set_activate_on_single_click(true);
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) { pick(static_cast<std::size_t>(row->get_index())); });
  list_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
    // Only the model says which row is selected: a change by GTK alone is undone.
    if (syncingSelection_ || (row && static_cast<std::size_t>(row->get_index()) == model_->selectedLanguageIndex())) return;
    syncRows();
  });
  list_.signal_key_press_event().connect(sigc::mem_fun(*this, &SelectLanguagePage::onListKey), false);

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_can_focus(false);  // the rows take the focus, not an invisible stop around them
  scroller_.add(list_);
  scroller_.signal_size_allocate().connect([this](Gtk::Allocation&) { centreSelected(); }, true);
  frame_.set_shadow_type(Gtk::SHADOW_IN);
  frame_.get_style_context()->add_class("language-list");
  frame_.add(scroller_);
  frame_.set_hexpand(true);
  frame_.set_vexpand(true);
  noMatch_.get_style_context()->add_class("dim-label");
  noMatch_.set_margin_top(12);
  noMatch_.set_margin_bottom(12);
  noMatch_.show();
  list_.set_placeholder(noMatch_);
  list_.set_filter_func([this](Gtk::ListBoxRow* row) { return matchesSearch(row->get_index()); });
  // At once rather than after GTK's pause for typing: filtering 73 rows costs nothing.
  search_.signal_changed().connect([this] { searchChanged(); });
  search_.signal_key_press_event().connect(sigc::mem_fun(*this, &SelectLanguagePage::onSearchKey), false);
  // Escape (GTK's stop-search) clears the search.
  search_.signal_stop_search().connect([this] { search_.set_text(""); });
  search_.set_activates_default(true);
  // Labelled as every input is; the label also gives the entry its accessible relation.
  searchLabel_.set_xalign(0);
  searchLabel_.set_mnemonic_widget(search_);
  listColumn_.pack_start(searchLabel_, Gtk::PACK_SHRINK);
  listColumn_.pack_start(search_, Gtk::PACK_SHRINK);
  listColumn_.pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
  otherHalf_.set_hexpand(true);
  // Two equal columns: the list takes half the page, on the side where lines begin.
  halves_.set_column_homogeneous(true);
  halves_.attach(listColumn_, 0, 0);
  halves_.attach(otherHalf_, 1, 0);
  halves_.set_vexpand(true);

  languagePacks_.signalChangedByUser().connect([this](bool checked) { model_->setInstallLanguagePacks(checked); });

  column_.pack_start(halves_, Gtk::PACK_EXPAND_WIDGET);
  column_.pack_start(languagePacks_, Gtk::PACK_SHRINK);
  column_.show_all();
  setContent(&column_);

  modelChanged_ = model_->addListener([this] { update(); });
  // The Back button depends on the page's place in the navigator.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { updateTexts(); });
  signal_map().connect([this] { focusListIfUnfocused(); });
  update();
  // A model handed back after Back has its list already: it is centred once laid out.
  centrePending_ = model_->languageCount() > 0;
}

SelectLanguagePage::~SelectLanguagePage() {
  // The list does not let a placeholder go through the usual removal.
  list_.unset_placeholder();
  modelChanged_.disconnect();
}

engine::Future<void> SelectLanguagePage::load() { return open(*this, aliveToken(), model_); }

// The list, then the server's choice about language packs; both requests go out at once.
engine::Future<void> SelectLanguagePage::open(SelectLanguagePage& page, ornifel_wizard::AliveToken alive,
                                              std::shared_ptr<SelectLanguageModel> model) {
  engine::Future<void> languages = model->loadLanguages();
  engine::Future<void> packs = model->getInstallLanguagePacks();
  co_await languages;
  if (!alive.expired()) page.languagesLoaded();
  co_await packs;
}

void SelectLanguagePage::refresh() { updateTexts(); }

void SelectLanguagePage::languagesLoaded() {
  model_->selectLocale(InheritedLocale::of(*this));
  update();
  centrePending_ = true;
  centreSelected();
  focusListIfUnfocused();
}

// Keyboard users start on the selected language: at once when the page has first been shown
// with its list, and when it is shown again while the focus is elsewhere (on the page that is
// leaving).
void SelectLanguagePage::focusListIfUnfocused() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!get_mapped() || !window || model_->languageCount() == 0) return;
  Gtk::Widget* focus = window->get_focus();
  const bool first = !focusGiven_;
  focusGiven_ = true;
  if (!first && focus && focus->is_ancestor(*this)) return;
  focusRow(static_cast<int>(model_->selectedLanguageIndex()));
}

void SelectLanguagePage::update() {
  syncRows();
  languagePacks_.setChecked(model_->installLanguagePacks());
  updateTexts();
}

void SelectLanguagePage::updateTexts() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  setTitle(l10n.selectLanguageTitle());
  languagePacks_.setTitle(l10n.installLangPacksTitle(model_->language(model_->selectedLanguageIndex())));
  languagePacks_.setSubtitle(l10n.installLangPacksSubtitle());
  list_.get_accessible()->set_name(l10n.selectLanguageTitle());
  searchLabel_.set_text(l10n.selectLanguageSearchHint());
  search_.get_accessible()->set_name(l10n.selectLanguageSearchHint());
  noMatch_.set_text(l10n.noLanguageFound());

  auto next = ornifel_wizard::WizardAction::next(
      *this, {.onActivated = [model = model_] {
        // Not awaited: the wizard moves on at once.
        engine::unawaited(model->applySelection());
        return engine::Future<void>::value();
      }});
  setActions({ornifel_wizard::WizardAction::back(*this), std::move(next)});
}

// The rows are made once, when the list has been loaded; the selection follows the model.
void SelectLanguagePage::syncRows() {
  const std::size_t count = model_->languageCount();
  if (list_.get_children().size() != count) {
    for (Gtk::Widget* row : list_.get_children()) {
      list_.remove(*row);
      delete row;
    }
    for (std::size_t i = 0; i < count; ++i) {
      auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
      auto* label = Gtk::make_managed<Gtk::Label>(model_->language(i));
      label->set_xalign(0);
      label->set_margin_start(12);
      label->set_margin_end(12);
      label->set_margin_top(6);
      label->set_margin_bottom(6);
      // The language's own name in its own script: Pango picks fonts and forms by language.
      Pango::AttrList attributes;
      auto language = Pango::Attribute::create_attr_language(glyphLanguage(model_->language(i), model_->locale(i)));
      attributes.insert(language);
      label->set_attributes(attributes);
      // Read in its own direction, not the UI language's.
      ornifel_wizard::LabelDirection::followOwnText(*label);
      row->add(*label);
      row->get_accessible()->set_name(model_->language(i));
      row->show_all();
      list_.append(*row);
    }
  }
  const std::size_t selected = model_->selectedLanguageIndex();
  Gtk::ListBoxRow* row = selected < count ? list_.get_row_at_index(static_cast<int>(selected)) : nullptr;
  if (row && list_.get_selected_row() != row) {
    syncingSelection_ = true;
    list_.select_row(*row);
    syncingSelection_ = false;
  }
}

void SelectLanguagePage::pick(std::size_t index) {
  if (index >= model_->languageCount()) return;
  model_->setSelectedLanguageIndex(index);
  // A double click picks twice; the window switches once.
  const ornifel_wizard::Locale locale = model_->uiLocale(index);
  if (InheritedLocale::of(*this) != locale) InheritedLocale::apply(*this, locale);
}

bool SelectLanguagePage::onListKey(GdkEventKey* event) {
  constexpr guint modifiers = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
  if (event->keyval == GDK_KEY_Escape && !search_.get_text().empty()) {
    search_.set_text("");
    return true;
  }
  // Anything else that types a character starts (or goes on with) the search, in its entry.
  if (!(event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) && event->keyval != GDK_KEY_space &&
      event->keyval != GDK_KEY_KP_Space && gdk_keyval_to_unicode(event->keyval) > 0x20 &&
      search_.handle_event(event) == GDK_EVENT_STOP) {
    search_.grab_focus_without_selecting();
    return true;
  }
  if (event->state & modifiers) return false;
  auto* focused = dynamic_cast<Gtk::ListBoxRow*>(list_.get_focus_child());
  if (!focused) return false;
  // Moving goes from shown row to shown row: a search hides the others.
  const std::vector<Gtk::ListBoxRow*> rows = shownRows();
  const auto at = std::find(rows.begin(), rows.end(), focused);
  if (at == rows.end()) return false;
  const int current = static_cast<int>(at - rows.begin());
  const int last = static_cast<int>(rows.size()) - 1;
  const int rowHeight = std::max(1, focused->get_allocated_height());
  const int page = std::max(1, static_cast<int>(scroller_.get_vadjustment()->get_page_size()) / rowHeight - 1);
  switch (event->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      focusShownRow(current - 1);
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      focusShownRow(current + 1);
      return true;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      focusShownRow(current - page);
      return true;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      focusShownRow(current + page);
      return true;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      focusShownRow(0);
      return true;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      focusShownRow(last);
      return true;
    // Enter would otherwise press the default button (Next).
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      pick(static_cast<std::size_t>(focused->get_index()));
      return true;
    default:
      return false;
  }
}

void SelectLanguagePage::focusRow(int index) {
  const int count = static_cast<int>(model_->languageCount());
  if (count == 0) return;
  if (Gtk::ListBoxRow* row = list_.get_row_at_index(std::clamp(index, 0, count - 1))) row->grab_focus();
}

std::vector<Gtk::ListBoxRow*> SelectLanguagePage::shownRows() {
  std::vector<Gtk::ListBoxRow*> rows;
  for (Gtk::Widget* child : list_.get_children())
    if (child->get_child_visible()) rows.push_back(static_cast<Gtk::ListBoxRow*>(child));
  return rows;
}

void SelectLanguagePage::focusShownRow(int position) {
  const std::vector<Gtk::ListBoxRow*> rows = shownRows();
  if (rows.empty()) return;
  rows[static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(rows.size()) - 1))]->grab_focus();
}

// A language is found by its name in the list, its English name and its name in the UI
// language, each word from its start, whatever the case and the accents ("franc" finds
// Français, "allem" finds Deutsch in French).
bool SelectLanguagePage::matchesSearch(int index) {
  const std::string query = search_.get_text();
  if (query.empty() || index < 0 || static_cast<std::size_t>(index) >= model_->languageCount()) return true;
  const ornifel_wizard::Locale ui = ornifel_wizard::textLocaleOf(*this);
  if (searchNames_.size() != model_->languageCount() || searchNamesLocale_ != ui.toString()) {
    // Looked up at the first search after the list or the UI language changed, not before.
    searchNames_.clear();
    searchNamesLocale_ = ui.toString();
    const auto& offered = ornifel_localizations::supportedLocales();
    for (std::size_t i = 0; i < model_->languageCount(); ++i) {
      const ornifel_wizard::Locale& language = model_->locale(i);
      // Offered for one region (Brazilian Portuguese): the region is part of the name.
      const bool regional = std::find(offered.begin(), offered.end(), language) != offered.end();
      searchNames_.push_back({model_->language(i), isoNames_.englishName(language, regional),
                              isoNames_.translatedName(language, regional, ui)});
    }
  }
  for (const std::string& name : searchNames_[static_cast<std::size_t>(index)])
    if (!name.empty() && g_str_match_string(query.c_str(), name.c_str(), TRUE)) return true;
  return false;
}

void SelectLanguagePage::searchChanged() {
  list_.invalidate_filter();
  // The view starts at the top of what was found; once cleared, it goes back to the choice.
  if (search_.get_text().empty()) {
    centrePending_ = true;
    centreSelected();
  } else {
    scroller_.get_vadjustment()->set_value(0);
  }
}

bool SelectLanguagePage::onSearchKey(GdkEventKey* event) {
  if (event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  const std::vector<Gtk::ListBoxRow*> rows = shownRows();
  switch (event->keyval) {
    // Into what was found.
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      if (!rows.empty()) rows.front()->grab_focus();
      return true;
    // The first language found is picked, as a click on it would; without a search, Enter
    // presses Next as everywhere.
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      if (search_.get_text().empty() || rows.empty()) return false;
      pick(static_cast<std::size_t>(rows.front()->get_index()));
      rows.front()->grab_focus();
      return true;
    default:
      return false;
  }
}

// Brings the selected row to the middle of the list's view, as far as the list can scroll.
void SelectLanguagePage::centreSelected() {
  if (!centrePending_) return;
  Gtk::ListBoxRow* row = list_.get_row_at_index(static_cast<int>(model_->selectedLanguageIndex()));
  if (!row || row->get_allocated_height() <= 1) return;  // not laid out yet
  auto adjustment = scroller_.get_vadjustment();
  const Gtk::Allocation area = row->get_allocation();
  const double middle = area.get_y() + area.get_height() / 2.0 - adjustment->get_page_size() / 2.0;
  const double highest = adjustment->get_upper() - adjustment->get_page_size();
  adjustment->set_value(std::clamp(std::round(middle), adjustment->get_lower(), std::max(adjustment->get_lower(), highest)));
  centrePending_ = false;
}

}  // namespace setup_app
