#include "wizard/controls/validated_form_field.h"

#include <atk/atk.h>
#include <atkmm/object.h>
#include <glibmm/regex.h>
#include <string.h>

#include "engine/error.h"
#include "engine/microtask.h"

namespace ornifel_wizard {

Validator::Validator() {
  struct AcceptAll final : Rule {
    AcceptAll() : Rule("") {}
    bool isValid(const std::string&) const override { return true; }
  };
  static const auto acceptAll = std::make_shared<const AcceptAll>();
  rule_ = acceptAll;
}

CallbackValidator::CallbackValidator(std::function<bool(const std::string&)> callback, std::string errorText)
    : Validator([&] {
        struct Rule final : Validator::Rule {
          Rule(std::function<bool(const std::string&)> callback, std::string errorText)
              : Validator::Rule(std::move(errorText)), callback(std::move(callback)) {}
          bool isValid(const std::string& value) const override { return callback && callback(value); }
          std::function<bool(const std::string&)> callback;
        };
        return std::make_shared<const Rule>(std::move(callback), std::move(errorText));
      }()) {}

EqualValidator::EqualValidator(std::string other, std::string errorText)
    : Validator([&] {
        struct Rule final : Validator::Rule {
          Rule(std::string other, std::string errorText)
              : Validator::Rule(std::move(errorText)), other(std::move(other)) {}
          bool isValid(const std::string& value) const override { return value == other; }
          std::string other;
        };
        return std::make_shared<const Rule>(std::move(other), std::move(errorText));
      }()) {}

RequiredValidator::RequiredValidator(std::string errorText)
    : Validator([&] {
        struct Rule final : Validator::Rule {
          using Validator::Rule::Rule;
          bool isValid(const std::string& value) const override { return !value.empty(); }
        };
        return std::make_shared<const Rule>(std::move(errorText));
      }()) {}

PatternValidator::PatternValidator(const std::string& pattern, std::string errorText)
    : Validator([&] {
        struct Rule final : Validator::Rule {
          Rule(Glib::RefPtr<Glib::Regex> regex, std::string errorText)
              : Validator::Rule(std::move(errorText)), regex(std::move(regex)) {}
          bool isValid(const std::string& value) const override {
            return g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) &&
                   regex->match(value);
          }
          std::optional<std::string> check(const std::string& value) const override {
            if (value.empty()) return std::nullopt;
            return Validator::Rule::check(value);
          }
          Glib::RefPtr<Glib::Regex> regex;
        };
        Glib::RefPtr<Glib::Regex> regex;
        try {
          regex = Glib::Regex::create(pattern);
        } catch (const Glib::Error& e) {
          throw engine::ArgumentError("Invalid pattern \"" + pattern + "\": " + e.what());
        }
        return std::make_shared<const Rule>(std::move(regex), std::move(errorText));
      }()) {}

CombinedValidator::CombinedValidator(std::vector<Validator> validators)
    : Validator([&] {
        struct Rule final : Validator::Rule {
          explicit Rule(std::vector<Validator> members) : Validator::Rule(""), members(std::move(members)) {}
          bool isValid(const std::string& value) const override { return !check(value); }
          std::optional<std::string> check(const std::string& value) const override {
            for (const auto& member : members) {
              if (auto error = member(value)) return error;
            }
            return std::nullopt;
          }
          std::vector<Validator> members;
        };
        return std::make_shared<const Rule>(std::move(validators));
      }()) {}

ValidatedFormField::ValidatedFormField(Options options)
    : options_(std::move(options)), self_(std::make_shared<ValidatedFormField*>(this)) {
  if (options_.fieldWidth <= 0) {
    throw engine::ArgumentError("A form field needs a positive width, not " +
                                std::to_string(options_.fieldWidth));
  }
  set_halign(Gtk::ALIGN_START);
  set_row_spacing(4);

  // Wrapping labels with a tiny natural width take the entry's width instead of widening it.
  for (Gtk::Label* line : {&label_, &supportingLine_}) {
    line->set_xalign(0);
    line->set_line_wrap(true);
    line->set_max_width_chars(1);
  }
  label_.set_mnemonic_widget(entry_);
  supportingLine_.set_no_show_all(true);

  entry_.set_halign(Gtk::ALIGN_START);
  entry_.set_width_chars(1);
  entry_.set_activates_default(true);
  setText(options_.initialValue);

  markSlot_.set_valign(Gtk::ALIGN_CENTER);
  markSlot_.set_no_show_all(true);

  attach(label_, 0, 0);
  attach(entry_, 0, 1);
  attach(markSlot_, 1, 1);
  attach(supportingLine_, 0, 2);
  label_.show();
  entry_.show();

  entry_.signal_changed().connect(sigc::mem_fun(*this, &ValidatedFormField::onEntryChanged));
  entry_.signal_icon_press().connect([this](Gtk::EntryIconPosition position, const GdkEventButton*) {
    if (position == Gtk::ENTRY_ICON_SECONDARY) toggleRevealed();
  });
  // What was shown to a peek is hidden again once the field is out of sight.
  signal_unmap().connect([this] {
    // Also met while the window is taken down, the entry perhaps before the field.
    if (!revealed_ || !*self_ || !GTK_IS_ENTRY(entry_.gobj())) return;
    revealed_ = false;
    updatePeek();
  });
  // The page shows its own caps-lock warning; GTK's would take the peek icon's place.
  entry_.property_caps_lock_warning() = false;
  apply();
  refresh();
}

ValidatedFormField::~ValidatedFormField() {
  *self_ = nullptr;
  // The mark belongs to the page; it must outlive this field's slot untouched.
  if (mark_) markSlot_.remove(*mark_);
}

void ValidatedFormField::update(Options options) {
  if (options.fieldWidth <= 0) {
    throw engine::ArgumentError("A form field needs a positive width, not " +
                                std::to_string(options.fieldWidth));
  }
  const bool newInitialValue = options.initialValue != options_.initialValue;
  options_ = std::move(options);
  apply();
  if (newInitialValue && !isUserTyping()) {
    // Not inside the caller's update: the text changes once it has finished.
    const bool scheduled = pendingText_.has_value();
    pendingText_ = options_.initialValue;
    if (!scheduled) {
      engine::scheduleMicrotask([weak = std::weak_ptr<ValidatedFormField*>(self_)] {
        auto self = weak.lock();
        if (self && *self) (*self)->takeOverPendingText();
      });
    }
  }
  refresh();
}

// Straight from the entry's buffer: no intermediate copy of a password is left unwiped.
std::string ValidatedFormField::text() const { return gtk_entry_get_text(const_cast<GtkEntry*>(entry_.gobj())); }

bool ValidatedFormField::isSuccessMarkShown() const { return mark_ && markSlot_.get_visible(); }

void ValidatedFormField::apply() {
  label_.set_text(options_.labelText);
  // The mnemonic link gives the labelled-by relation; the name is for tools that only read names.
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(entry_.gobj())), options_.labelText.c_str());
  entry_.set_size_request(options_.fieldWidth, -1);
  updatePeek();
  markSlot_.set_margin_start(options_.spacing.value_or(options_.successMark ? 10 : 0));
  setMark(options_.successMark);
}

void ValidatedFormField::setMark(std::shared_ptr<Gtk::Widget> mark) {
  if (mark == mark_) return;
  if (mark_) markSlot_.remove(*mark_);
  mark_ = std::move(mark);
  if (mark_) {
    markSlot_.add(*mark_);
    mark_->show_all();
  }
}

void ValidatedFormField::toggleRevealed() {
  if (!options_.obscureText) return;
  revealed_ = !revealed_;
  updatePeek();
}

void ValidatedFormField::updatePeek() {
  if (!options_.obscureText) {
    revealed_ = false;
    entry_.set_visibility(true);
    if (entry_.get_icon_name(Gtk::ENTRY_ICON_SECONDARY) != "") entry_.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
    return;
  }
  entry_.set_visibility(revealed_);
  const std::string& name = revealed_ ? options_.concealText : options_.revealText;
  entry_.set_icon_from_icon_name(revealed_ ? "view-conceal-symbolic" : "view-reveal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
  entry_.set_icon_tooltip_text(name, Gtk::ENTRY_ICON_SECONDARY);
  entry_.set_icon_activatable(true, Gtk::ENTRY_ICON_SECONDARY);
  // Screen readers see the icon as a child of the entry; it is named after what it does.
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(entry_.gobj()));
  for (gint i = 0; i < atk_object_get_n_accessible_children(accessible); ++i) {
    Glib::RefPtr<Atk::Object> child = Glib::wrap(atk_object_ref_accessible_child(accessible, i), false);
    if (child && child->get_role() == Atk::ROLE_ICON) child->set_name(name);
  }
}

void ValidatedFormField::refresh() {
  std::string value = text();
  // A password's copies are wiped when they are done with.
  struct Wipe {
    std::string& value;
    bool secret;
    ~Wipe() {
      if (secret) explicit_bzero(value.data(), value.size());
    }
  } wipe{value, options_.obscureText};
  if (options_.autovalidateMode == AutovalidateMode::always || interacted_) {
    errorText_ = options_.validator(value);
  } else {
    errorText_.reset();
  }

  auto lineStyle = supportingLine_.get_style_context();
  auto entryStyle = entry_.get_style_context();
  if (errorText_) {
    supportingLine_.set_text(*errorText_);
    lineStyle->remove_class("dim-label");
    lineStyle->add_class("error");
    entryStyle->add_class("error");
    supportingLine_.show();
  } else {
    lineStyle->remove_class("error");
    entryStyle->remove_class("error");
    const std::string helper = options_.helperText.value_or("");
    supportingLine_.set_text(helper);
    lineStyle->add_class("dim-label");
    supportingLine_.set_visible(!helper.empty());
  }
  // Screen readers announce the line under the entry with the entry itself.
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(entry_.gobj()));
  atk_object_set_description(accessible,
                             supportingLine_.get_visible() ? supportingLine_.get_text().c_str() : "");

  markSlot_.set_visible(mark_ && options_.validator.isValid(value));
}

// The window gives the first entry the focus when a page opens; a text the user has not
// touched yet still follows the model, or the page would show one value and send another.
bool ValidatedFormField::isUserTyping() const { return entry_.is_focus() && interacted_; }

void ValidatedFormField::setText(const std::string& text) {
  settingText_ = true;
  entry_.set_text(text);
  settingText_ = false;
}

void ValidatedFormField::onEntryChanged() {
  if (!settingText_) {
    interacted_ = true;
    // A copy: the callback usually leads to update(), which replaces it while it runs.
    if (auto onChanged = options_.onChanged) {
      std::string value = gtk_entry_get_text(entry_.gobj());
      onChanged(value);
      if (options_.obscureText) explicit_bzero(value.data(), value.size());
    }
  }
  refresh();
}

void ValidatedFormField::takeOverPendingText() {
  if (!pendingText_) return;
  const std::string value = std::move(*pendingText_);
  pendingText_.reset();
  // The user may have begun typing since the update.
  if (isUserTyping()) return;
  setText(value);
}

}  // namespace ornifel_wizard
