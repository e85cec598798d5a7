/*
 * Declares a set of read-only text catalogues, one shared object per language, and the way to get
 * one from a locale. Callers test isSupported(), or let the lookup throw, and then use the
 * accessors on the reference it returns. The base class holds all the behaviour, while a derived
 * class only passes a locale name and a table of C strings to the base constructor. A field left
 * null in a table is resolved at each call, through the inherited table if there is one and then
 * English.
 */
#pragma once
// The shared catalogue: every language's own name, the region it stands for, and the few texts
// of the page scaffold and the password-strength label.

#include <string>
#include <string_view>

#include "localizations/locale.h"

namespace ornifel_localizations {

// All state is fixed in the constructor and the accessors are const, so one object can serve many
// callers. The accessors are not virtual: languages differ in their data, not in overrides.
class OrnifelLocalizations {
 public:
  virtual ~OrnifelLocalizations() = default;
  // Deleting the copy also leaves the class without a move, so callers have to keep the looked-up
  // catalogue by reference; storing it by value does not compile.
  OrnifelLocalizations(const OrnifelLocalizations&) = delete;
  OrnifelLocalizations& operator=(const OrnifelLocalizations&) = delete;

  // The locale the catalogue was written for ("de", "pt_BR").
  const std::string& localeName() const { return localeName_; }

  // The language's own name in its own script ("Deutsch").
  std::string languageName() const;
  // The region a bare language code stands for ("DE").
  std::string countryCode() const;
  // This text and the ones after it may come back in English, since several languages leave their
  // entries null. Each call returns a new std::string that the caller owns.
  std::string continueAction() const;
  std::string backAction() const;
  // Each strength label falls back on its own, so a table that filled only some of the four would
  // mix two languages. The present tables fill all four or none.
  std::string weakPassword() const;
  std::string fairPassword() const;
  std::string goodPassword() const;
  std::string strongPassword() const;

  // Whether a catalogue exists for the locale's language (the loader's support test).
  static bool isSupported(const Locale& locale);

  // One language's texts; a null entry is inherited (from Portuguese for pt_BR) or English.
  struct Texts {
    // Tables fill this struct by position and every field has the same type, so swapping two
    // fields or inserting one in the middle shifts the texts without a compile error. A field
    // added at the end is null in tables that omit it and then reads as English, provided the
    // English table has it.
    const char* languageName;
    // A region code, not a text to show. Languages can share one: ca, es, eu and gl all give "ES",
    // so it cannot lead back to a language.
    const char* countryCode;
    const char* continueAction;
    const char* backAction;
    const char* weakPassword;
    const char* fairPassword;
    const char* goodPassword;
    const char* strongPassword;
  };

 protected:
  // texts and inherited must outlive the object, so pass tables with static storage, not
  // temporaries. The name is copied, so its view need not last. Leaving inherited out sends null
  // entries straight to English.
  OrnifelLocalizations(std::string_view localeName, const Texts& texts, const Texts* inherited = nullptr);

 private:
  std::string text(const char* Texts::*field) const;

  // An owned copy, which is why localeName() can return a reference that lasts as long as the
  // catalogue.
  std::string localeName_;
  const Texts& texts_;
  // Null for every class but the pt_BR one, where it points to the Portuguese table. The chain is
  // one level deep: a null in the inherited table goes to English.
  const Texts* inherited_;
};

// The failure text of a catalogue ("OrnifelLocalizations", "AppLocalizations") that has no
// translation for `locale`.
std::string unsupportedLocaleMessage(std::string_view catalogue, const Locale& locale);

// The catalogue for a locale: pt_BR has its own, every other locale takes its language's.
// Throws engine::ArgumentError for a language without a catalogue.
const OrnifelLocalizations& lookupOrnifelLocalizations(const Locale& locale);

// One class per language, named after its code.
// clang-format off
class OrnifelLocalizationsAm final : public OrnifelLocalizations { public: OrnifelLocalizationsAm(); };
// Each class needs a default constructor written out in the source, because its shared instance is
// a const object made without arguments.
class OrnifelLocalizationsAr final : public OrnifelLocalizations { public: OrnifelLocalizationsAr(); };
class OrnifelLocalizationsBe final : public OrnifelLocalizations { public: OrnifelLocalizationsBe(); };
class OrnifelLocalizationsBg final : public OrnifelLocalizations { public: OrnifelLocalizationsBg(); };
class OrnifelLocalizationsBn final : public OrnifelLocalizations { public: OrnifelLocalizationsBn(); };
class OrnifelLocalizationsBo final : public OrnifelLocalizations { public: OrnifelLocalizationsBo(); };
class OrnifelLocalizationsBs final : public OrnifelLocalizations { public: OrnifelLocalizationsBs(); };
class OrnifelLocalizationsCa final : public OrnifelLocalizations { public: OrnifelLocalizationsCa(); };
class OrnifelLocalizationsCs final : public OrnifelLocalizations { public: OrnifelLocalizationsCs(); };
class OrnifelLocalizationsCy final : public OrnifelLocalizations { public: OrnifelLocalizationsCy(); };
class OrnifelLocalizationsDa final : public OrnifelLocalizations { public: OrnifelLocalizationsDa(); };
class OrnifelLocalizationsDe final : public OrnifelLocalizations { public: OrnifelLocalizationsDe(); };
class OrnifelLocalizationsDz final : public OrnifelLocalizations { public: OrnifelLocalizationsDz(); };
class OrnifelLocalizationsEl final : public OrnifelLocalizations { public: OrnifelLocalizationsEl(); };
// Beyond serving "en", this is the last fallback for the other catalogues.
class OrnifelLocalizationsEn final : public OrnifelLocalizations { public: OrnifelLocalizationsEn(); };
class OrnifelLocalizationsEo final : public OrnifelLocalizations { public: OrnifelLocalizationsEo(); };
class OrnifelLocalizationsEs final : public OrnifelLocalizations { public: OrnifelLocalizationsEs(); };
class OrnifelLocalizationsEt final : public OrnifelLocalizations { public: OrnifelLocalizationsEt(); };
class OrnifelLocalizationsEu final : public OrnifelLocalizations { public: OrnifelLocalizationsEu(); };
class OrnifelLocalizationsFa final : public OrnifelLocalizations { public: OrnifelLocalizationsFa(); };
class OrnifelLocalizationsFi final : public OrnifelLocalizations { public: OrnifelLocalizationsFi(); };
class OrnifelLocalizationsFr final : public OrnifelLocalizations { public: OrnifelLocalizationsFr(); };
class OrnifelLocalizationsGa final : public OrnifelLocalizations { public: OrnifelLocalizationsGa(); };
class OrnifelLocalizationsGl final : public OrnifelLocalizations { public: OrnifelLocalizationsGl(); };
class OrnifelLocalizationsGu final : public OrnifelLocalizations { public: OrnifelLocalizationsGu(); };
class OrnifelLocalizationsHe final : public OrnifelLocalizations { public: OrnifelLocalizationsHe(); };
class OrnifelLocalizationsHi final : public OrnifelLocalizations { public: OrnifelLocalizationsHi(); };
class OrnifelLocalizationsHr final : public OrnifelLocalizations { public: OrnifelLocalizationsHr(); };
class OrnifelLocalizationsHu final : public OrnifelLocalizations { public: OrnifelLocalizationsHu(); };
class OrnifelLocalizationsId final : public OrnifelLocalizations { public: OrnifelLocalizationsId(); };
class OrnifelLocalizationsIs final : public OrnifelLocalizations { public: OrnifelLocalizationsIs(); };
class OrnifelLocalizationsIt final : public OrnifelLocalizations { public: OrnifelLocalizationsIt(); };
class OrnifelLocalizationsJa final : public OrnifelLocalizations { public: OrnifelLocalizationsJa(); };
class OrnifelLocalizationsKa final : public OrnifelLocalizations { public: OrnifelLocalizationsKa(); };
class OrnifelLocalizationsKk final : public OrnifelLocalizations { public: OrnifelLocalizationsKk(); };
class OrnifelLocalizationsKm final : public OrnifelLocalizations { public: OrnifelLocalizationsKm(); };
class OrnifelLocalizationsKn final : public OrnifelLocalizations { public: OrnifelLocalizationsKn(); };
class OrnifelLocalizationsKo final : public OrnifelLocalizations { public: OrnifelLocalizationsKo(); };
class OrnifelLocalizationsKu final : public OrnifelLocalizations { public: OrnifelLocalizationsKu(); };
class OrnifelLocalizationsLo final : public OrnifelLocalizations { public: OrnifelLocalizationsLo(); };
class OrnifelLocalizationsLt final : public OrnifelLocalizations { public: OrnifelLocalizationsLt(); };
class OrnifelLocalizationsLv final : public OrnifelLocalizations { public: OrnifelLocalizationsLv(); };
class OrnifelLocalizationsMk final : public OrnifelLocalizations { public: OrnifelLocalizationsMk(); };
class OrnifelLocalizationsMl final : public OrnifelLocalizations { public: OrnifelLocalizationsMl(); };
class OrnifelLocalizationsMr final : public OrnifelLocalizations { public: OrnifelLocalizationsMr(); };
class OrnifelLocalizationsMy final : public OrnifelLocalizations { public: OrnifelLocalizationsMy(); };
// Bokmål and Nynorsk are listed under their own codes. There is no entry for "no", so a locale
// whose languageCode() is "no" counts as unsupported.
class OrnifelLocalizationsNb final : public OrnifelLocalizations { public: OrnifelLocalizationsNb(); };
class OrnifelLocalizationsNe final : public OrnifelLocalizations { public: OrnifelLocalizationsNe(); };
class OrnifelLocalizationsNl final : public OrnifelLocalizations { public: OrnifelLocalizationsNl(); };
class OrnifelLocalizationsNn final : public OrnifelLocalizations { public: OrnifelLocalizationsNn(); };
class OrnifelLocalizationsOc final : public OrnifelLocalizations { public: OrnifelLocalizationsOc(); };
class OrnifelLocalizationsPa final : public OrnifelLocalizations { public: OrnifelLocalizationsPa(); };
class OrnifelLocalizationsPl final : public OrnifelLocalizations { public: OrnifelLocalizationsPl(); };
// The one language class that is not final, because the pt_BR class derives from it.
class OrnifelLocalizationsPt : public OrnifelLocalizations {
 public:
  OrnifelLocalizationsPt();

 protected:
  // For regional variants: takes the variant's name and its partial table, and adds the Portuguese
  // table as the inherited one.
  OrnifelLocalizationsPt(std::string_view localeName, const Texts& overrides);
};
class OrnifelLocalizationsPtBr final : public OrnifelLocalizationsPt { public: OrnifelLocalizationsPtBr(); };
class OrnifelLocalizationsRo final : public OrnifelLocalizations { public: OrnifelLocalizationsRo(); };
class OrnifelLocalizationsRu final : public OrnifelLocalizations { public: OrnifelLocalizationsRu(); };
class OrnifelLocalizationsSe final : public OrnifelLocalizations { public: OrnifelLocalizationsSe(); };
class OrnifelLocalizationsSi final : public OrnifelLocalizations { public: OrnifelLocalizationsSi(); };
class OrnifelLocalizationsSk final : public OrnifelLocalizations { public: OrnifelLocalizationsSk(); };
class OrnifelLocalizationsSl final : public OrnifelLocalizations { public: OrnifelLocalizationsSl(); };
class OrnifelLocalizationsSq final : public OrnifelLocalizations { public: OrnifelLocalizationsSq(); };
class OrnifelLocalizationsSr final : public OrnifelLocalizations { public: OrnifelLocalizationsSr(); };
class OrnifelLocalizationsSv final : public OrnifelLocalizations { public: OrnifelLocalizationsSv(); };
class OrnifelLocalizationsTa final : public OrnifelLocalizations { public: OrnifelLocalizationsTa(); };
class OrnifelLocalizationsTe final : public OrnifelLocalizations { public: OrnifelLocalizationsTe(); };
class OrnifelLocalizationsTg final : public OrnifelLocalizations { public: OrnifelLocalizationsTg(); };
class OrnifelLocalizationsTh final : public OrnifelLocalizations { public: OrnifelLocalizationsTh(); };
class OrnifelLocalizationsTl final : public OrnifelLocalizations { public: OrnifelLocalizationsTl(); };
class OrnifelLocalizationsTr final : public OrnifelLocalizations { public: OrnifelLocalizationsTr(); };
class OrnifelLocalizationsUg final : public OrnifelLocalizations { public: OrnifelLocalizationsUg(); };
class OrnifelLocalizationsUk final : public OrnifelLocalizations { public: OrnifelLocalizationsUk(); };
class OrnifelLocalizationsVi final : public OrnifelLocalizations { public: OrnifelLocalizationsVi(); };
// The only Chinese class. The lookup looks at the country just for pt, so zh_TW gets this one too.
class OrnifelLocalizationsZh final : public OrnifelLocalizations { public: OrnifelLocalizationsZh(); };
// clang-format on

}  // namespace ornifel_localizations
