#pragma once
// The one text input of the wizard: a label, a single-line entry, a helper or error line under
// it and an optional success mark beside it, all driven by a validator.
//
// The page builds the field once and calls update() with a fresh description on every model
// notification. The field keeps its own text: a changed `initialValue` is not taken over while
// the user is typing in the entry (it has the focus and the user has edited it), so the model
// never overwrites what the user types.

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ornifel_wizard {

// A rule for a text value. Calling it gives nothing when the value passes and the error text
// otherwise; isValid() decides the success mark. The two agree except where a rule says so.
// A plain Validator accepts everything. The subclasses only construct: they copy into a
// Validator without losing anything.
class Validator {
 public:
  Validator();

  std::optional<std::string> operator()(const std::string& value) const { return rule_->check(value); }
  bool isValid(const std::string& value) const { return rule_->isValid(value); }
  const std::string& errorText() const { return rule_->errorText; }

 protected:
  struct Rule {
    explicit Rule(std::string errorText) : errorText(std::move(errorText)) {}
    virtual ~Rule() = default;
    virtual bool isValid(const std::string& value) const = 0;
    // By default the call fails exactly when isValid() does.
    virtual std::optional<std::string> check(const std::string& value) const {
      if (isValid(value)) return std::nullopt;
      return errorText;
    }
    const std::string errorText;
  };

  explicit Validator(std::shared_ptr<const Rule> rule) : rule_(std::move(rule)) {}

 private:
  std::shared_ptr<const Rule> rule_;
};

// Valid while the callback says so; the callback may read outside state (a server verdict),
// which is why the field asks again at every update().
class CallbackValidator : public Validator {
 public:
  CallbackValidator(std::function<bool(const std::string&)> callback, std::string errorText);
};

// Valid while the value equals `other` exactly.
class EqualValidator : public Validator {
 public:
  EqualValidator(std::string other, std::string errorText);
};

// Valid while the value is not empty.
class RequiredValidator : public Validator {
 public:
  explicit RequiredValidator(std::string errorText);
};

// Valid while the regular expression (Perl syntax, case-sensitive) finds a match in the value.
// An empty value passes the call (no error line) but is not valid (no success mark).
// Throws engine::ArgumentError for an expression that does not compile.
class PatternValidator : public Validator {
 public:
  PatternValidator(const std::string& pattern, std::string errorText);
};

// Calls its members in order; the error is the first failing member's, and the value is valid
// only when no member's call fails. Its own errorText() is empty.
class CombinedValidator : public Validator {
 public:
  explicit CombinedValidator(std::vector<Validator> validators);
  CombinedValidator(std::initializer_list<Validator> validators)
      : CombinedValidator(std::vector<Validator>(validators)) {}
};

enum class AutovalidateMode {
  // The error line is computed once the user has edited the text.
  afterInteraction,
  // The error line is computed at construction, at every update() and at every change.
  always,
};

struct ValidatedFormFieldOptions {
  int fieldWidth = 0;  // logical pixels, must be positive
  std::string initialValue = {};
  std::string labelText = {};
  // Called for every edit by the user, never for a text the field takes over.
  std::function<void(const std::string&)> onChanged = nullptr;
  std::optional<std::string> helperText = std::nullopt;
  // Hides the typed characters; a peek icon in the entry shows them until it is pressed again or
  // the field is hidden. The two texts name the icon for each of its states (and are its tooltip).
  bool obscureText = false;
  std::string revealText = {};
  std::string concealText = {};
  // Shown right of the entry while the value is valid. The field shows and hides it but never
  // destroys it, so the page may keep it and pass the same one to every update(). Not a
  // Gtk::manage()d widget, and in one field at a time.
  std::shared_ptr<Gtk::Widget> successMark = nullptr;
  Validator validator = Validator();
  AutovalidateMode autovalidateMode = AutovalidateMode::afterInteraction;
  // Gap between the entry and the success mark; 10 with a mark, else 0.
  std::optional<int> spacing = std::nullopt;
};

class ValidatedFormField : public Gtk::Grid {
 public:
  using Options = ValidatedFormFieldOptions;

  // Throws engine::ArgumentError for a width that is not positive.
  explicit ValidatedFormField(Options options);
  ~ValidatedFormField() override;

  // Takes over a new description: everything at once, except `initialValue`, which replaces
  // the text (after the current update has finished) only when it differs from the previous
  // one and the entry does not have the focus.
  void update(Options options);

  std::string text() const;
  Gtk::Entry& entry() { return entry_; }
  const Gtk::Label& label() const { return label_; }
  // The line under the entry; it shows the error, or else the helper text, or is hidden.
  const Gtk::Label& supportingLine() const { return supportingLine_; }
  // The error shown now, if any.
  const std::optional<std::string>& errorText() const { return errorText_; }
  bool isSuccessMarkShown() const;
  // Whether an obscured field shows its text now (the peek icon was pressed).
  bool isRevealed() const { return revealed_; }
  // Presses the peek icon, as a click on it does.
  void toggleRevealed();

 private:
  void apply();
  void refresh();
  void setMark(std::shared_ptr<Gtk::Widget> mark);
  void setText(const std::string& text);
  void onEntryChanged();
  void updatePeek();
  void takeOverPendingText();
  bool isUserTyping() const;

  Options options_;
  Gtk::Label label_;
  Gtk::Entry entry_;
  Gtk::Label supportingLine_;
  Gtk::Box markSlot_;
  std::shared_ptr<Gtk::Widget> mark_;
  std::optional<std::string> errorText_;
  bool interacted_ = false;
  bool revealed_ = false;
  bool settingText_ = false;
  std::optional<std::string> pendingText_;
  // Lets a deferred take-over find out that the field is gone.
  std::shared_ptr<ValidatedFormField*> self_;
};

}  // namespace ornifel_wizard
