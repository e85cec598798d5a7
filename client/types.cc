/*
 * Turns the installer server's JSON into immutable records and back, and gives each record a text
 * form and a hash. Both fromJson overloads of a record call one read template, which checks the
 * members through a Reader and hands a filled Fields struct to the constructor, so no partly read
 * record ever exists. In the other direction toJson writes the same wire keys by hand, toString
 * goes through TextForm and hash through Hasher. A new field therefore has to be added to the read
 * template, toJson, toString and hash together, or it is silently lost in one of them. Nothing
 * here keeps state between calls.
 */
#include "client/types.h"

#include <cctype>

namespace pendrel_client {

namespace {

// Reads the members of one record from a JSON object of either flavour. Missing and null
// members are treated alike throughout.
template <typename Json>
class Reader {
 public:
  // Refuses arrays, scalars and null up front, so the lookups below can rely on having an object.
  // The message gives only the type, e.g. "IdentityData: expected a JSON object, but it is an
  // array".
  Reader(const Json& json, std::string_view record) : json_(json), record_(record) {
    if (!json.is_object()) {
      throw JsonTypeError(record_ + ": expected a JSON object, but it is " + describe(&json));
    }
  }

  // Missing and null give the same message here, because find() folds them together. Failures are
  // plain ArgumentErrors that list the supported names, not the JsonTypeError the other required
  // members raise.
  template <NamedEnum E>
  E requiredEnum(const char* member) const {
    const Json* value = find(member);
    if (value == nullptr) {
      throw engine::ArgumentError("A value must be provided. Supported values: " + supportedValues<E>());
    }
    // Has to come before get_ref below, which would throw nlohmann's own type error on a number or
    // object instead of an ArgumentError.
    if (!value->is_string()) {
      // The value is quoted as JSON text, so 7 appears as `7`. The replace handler matters: by
      // default dump() throws on invalid UTF-8, which would hide the real error. excerpt() keeps a
      // huge value from filling the message.
      throw engine::ArgumentError("`" +
                                  excerpt(value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
                                  "` is not one of the supported values: " + supportedValues<E>());
    }
    return enumFromName<E>(value->template get_ref<const std::string&>());
  }

  // Goes through required() rather than find(), so a null member reaches string() and is reported
  // as "null" instead of "missing". An empty string is accepted.
  std::string requiredString(const char* member) const {
    return string(member, required(member, "a string"));
  }
  bool requiredBool(const char* member) const { return boolean(member, required(member, "a boolean")); }

  // The fallback covers only a missing or null member. A value of the wrong type still throws, and
  // a present empty string is returned as it is.
  std::string stringOr(const char* member, std::string fallback) const {
    const Json* value = find(member);
    return value == nullptr ? std::move(fallback) : string(member, value);
  }
  // Like stringOr: false in the JSON is a value and wins over a true fallback, while a string such
  // as "false" throws.
  bool boolOr(const char* member, bool fallback) const {
    const Json* value = find(member);
    return value == nullptr ? fallback : boolean(member, value);
  }

  // Keeps "not given" apart from "given but empty": null or missing yields nullopt, "" yields an
  // engaged empty string.
  std::optional<std::string> optionalString(const char* member) const {
    const Json* value = find(member);
    if (value == nullptr) return std::nullopt;
    return string(member, value);
  }
  std::optional<bool> optionalBool(const char* member) const {
    const Json* value = find(member);
    if (value == nullptr) return std::nullopt;
    return boolean(member, value);
  }
  // The member as a JSON object, or null when it is missing or null.
  const Json* optionalObject(const char* member) const {
    // The pointer returned leads into the document being read, so it must not outlive that
    // document.
    const Json* value = find(member);
    if (value != nullptr && !value->is_object()) fail(member, "an object", value);
    return value;
  }

 private:
  // The one place where null is made equal to missing. The optional, fallback and enum readers all
  // rely on it, so after it a non-null pointer means a real JSON value, though of unchecked type.
  const Json* find(const char* member) const {
    auto it = json_.find(member);
    if (it == json_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  // Unlike find(), lets a JSON null through so that the error can tell "it is null" from "it is
  // missing". Callers must pass the result to string() or boolean(), which do the type check.
  const Json* required(const char* member, const char* expected) const {
    auto it = json_.find(member);
    if (it == json_.end()) fail(member, expected, nullptr);
    return &*it;  // null is refused by the type check that follows
  }

  // `value` must not be a null pointer; callers have already dealt with a missing member. Nothing
  // is converted: the number 5 is refused, not turned into "5".
  std::string string(const char* member, const Json* value) const {
    if (!value->is_string()) fail(member, "a string", value);
    return value->template get<std::string>();
  }
  bool boolean(const char* member, const Json* value) const {
    if (!value->is_boolean()) fail(member, "a boolean", value);
    return value->template get<bool>();
  }

  // The message names only the JSON type found, never the value: it may be a secret.
  [[noreturn]] void fail(const char* member, const char* expected, const Json* found) const {
    // Reads, for example: ErrorReportRef: member "seen" must be a boolean, but it is missing.
    throw JsonTypeError(record_ + ": member \"" + member + "\" must be " + expected + ", but it is " +
                        describe(found));
  }

  // A null pointer stands for a member that is not there, which is different from a JSON null.
  // Both JSON flavours share the same value_t, so these cases serve either instantiation.
  static std::string describe(const Json* value) {
    if (value == nullptr) return "missing";
    switch (value->type()) {
      case nlohmann::json::value_t::null:
        return "null";
      case nlohmann::json::value_t::object:
        return "an object";
      case nlohmann::json::value_t::array:
        return "an array";
      case nlohmann::json::value_t::string:
        return "a string";
      case nlohmann::json::value_t::boolean:
        return "a boolean";
      // The three numeric storage types are an nlohmann detail, so they get one name in messages.
      case nlohmann::json::value_t::number_integer:
      case nlohmann::json::value_t::number_unsigned:
      case nlohmann::json::value_t::number_float:
        return "a number";
      default:
        return value->type_name();
    }
  }

  // Held by reference, so the JSON must outlive the Reader. The read templates below keep their
  // Reader as a local for this reason.
  const Json& json_;
  std::string record_;
};

// Builds "Type(name: value, ...)".
class TextForm {
 public:
  explicit TextForm(std::string_view type) : out_(std::string(type) + "(") {}

  // The base overload that the others end in. Values are appended without quotes or escapes, so
  // the result is for people to read and cannot be parsed back reliably.
  TextForm& field(std::string_view name, std::string_view value) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    out_ += value;
    return *this;
  }
  // Needed for string literals: without it overload resolution would prefer the built-in
  // pointer-to-bool conversion over the one to string_view, and "null" would print as "true". The
  // bool and optional overloads depend on it too.
  TextForm& field(std::string_view name, const char* value) { return field(name, std::string_view(value)); }
  TextForm& field(std::string_view name, bool value) { return field(name, value ? "true" : "false"); }
  // Prints the qualified form, e.g. "state: ApplicationState.WAITING", whereas toJson writes the
  // bare "WAITING".
  template <NamedEnum E>
  TextForm& field(std::string_view name, E value) {
    return field(name, toString(value));
  }
  // An unset optional prints as null. A set one prints as its content would, with no sign that it
  // was optional.
  template <typename T>
  TextForm& field(std::string_view name, const std::optional<T>& value) {
    if (!value) return field(name, "null");
    // Decided at compile time: a nested record such as ErrorReportRef prints its own text form
    // inside the outer one, while strings and booleans go back to the overloads above.
    if constexpr (requires { value->toString(); }) {
      return field(name, value->toString());
    } else {
      return field(name, *value);
    }
  }

  std::string done() { return out_ + ")"; }

 private:
  std::string out_;
  bool first_ = true;
};

// Keeps an unset field in the output as an explicit null instead of dropping its key. The Reader
// turns that null back into an unset optional, so a round trip preserves it.
template <typename T>
nlohmann::ordered_json orNull(const std::optional<T>& value) {
  if (!value) return nullptr;
  // Nested records need their own toJson; strings and booleans convert to JSON directly.
  if constexpr (requires { value->toJson(); }) {
    return value->toJson();
  } else {
    return *value;
  }
}

// Seeded with the record type, so equal fields in different records rarely collide.
class Hasher {
 public:
  explicit Hasher(std::string_view type) : seed_(std::hash<std::string_view>{}(type)) {}

  // Folds one field into the running seed. The previous seed is part of each step, so the order of
  // the add() calls affects the result. T needs a std::hash, which the record types get from the
  // specialisations in the header.
  template <typename T>
  Hasher& add(const T& value) {
    seed_ ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2);
    return *this;
  }
  std::size_t done() const { return seed_; }

 private:
  std::size_t seed_;
};

// A template because nlohmann::json and ordered_json are different types; this way both fromJson
// overloads apply identical rules. Only "oops_id" may be missing or null.
template <typename Json>
ErrorReportRef readErrorReportRef(const Json& json) {
  Reader r(json, "ErrorReportRef");
  return ErrorReportRef({
      .state = r.template requiredEnum<ErrorReportState>("state"),
      .base = r.requiredString("base"),
      .kind = r.template requiredEnum<ErrorReportKind>("kind"),
      .seen = r.requiredBool("seen"),
      .oopsId = r.optionalString("oops_id"),
  });
}

// The state and the four strings are required, though the strings may be empty. The error and the
// two flags may be missing or null.
template <typename Json>
ApplicationStatus readApplicationStatus(const Json& json) {
  Reader r(json, "ApplicationStatus");
  // A lambda so that the optional nested record can be read in its place within the initialiser
  // list. A malformed error object fails the whole status, and the message then names
  // ErrorReportRef as the record.
  const auto readError = [&r]() -> std::optional<ErrorReportRef> {
    const Json* error = r.optionalObject("error");
    if (error == nullptr) return std::nullopt;
    return readErrorReportRef(*error);
  };
  // Braced initialisers run in order, so the first failing member is the one reported.
  return ApplicationStatus({
      .state = r.template requiredEnum<ApplicationState>("state"),
      .confirmingTty = r.requiredString("confirming_tty"),
      .error = readError(),
      .cloudInitOk = r.optionalBool("cloud_init_ok"),
      .interactive = r.optionalBool("interactive"),
      .echoSyslogId = r.requiredString("echo_syslog_id"),
      .logSyslogId = r.requiredString("log_syslog_id"),
      .eventSyslogId = r.requiredString("event_syslog_id"),
  });
}

// Every member is optional and falls back to an empty string, so {} reads as a default
// IdentityData. A member of the wrong type still throws.
template <typename Json>
IdentityData readIdentityData(const Json& json) {
  Reader r(json, "IdentityData");
  return IdentityData({
      .realname = r.stringOr("realname", ""),
      .username = r.stringOr("username", ""),
      .cryptedPassword = r.stringOr("crypted_password", ""),
      .hostname = r.stringOr("hostname", ""),
  });
}

// Accepts a partial object. {} gives the root "/mnt/", empty options and both network flags true,
// while an explicit "" for the root is kept and does not bring the default back.
template <typename Json>
WSLConfigurationBase readWslConfigurationBase(const Json& json) {
  Reader r(json, "WSLConfigurationBase");
  // Fallbacks come from the member initialisers of Fields, so a default changed in the header
  // applies to reading as well.
  const WSLConfigurationBase::Fields defaults;
  return WSLConfigurationBase({
      .automountRoot = r.stringOr("automount_root", defaults.automountRoot),
      .automountOptions = r.stringOr("automount_options", defaults.automountOptions),
      .networkGeneratehosts = r.boolOr("network_generatehosts", defaults.networkGeneratehosts),
      .networkGenerateresolvconf = r.boolOr("network_generateresolvconf", defaults.networkGenerateresolvconf),
  });
}

// Missing flags take the Fields defaults, which are not all alike: systemdEnabled falls back to
// false, the other four to true.
template <typename Json>
WSLConfigurationAdvanced readWslConfigurationAdvanced(const Json& json) {
  Reader r(json, "WSLConfigurationAdvanced");
  const WSLConfigurationAdvanced::Fields defaults;
  return WSLConfigurationAdvanced({
      .automountEnabled = r.boolOr("automount_enabled", defaults.automountEnabled),
      .automountMountfstab = r.boolOr("automount_mountfstab", defaults.automountMountfstab),
      .interopEnabled = r.boolOr("interop_enabled", defaults.interopEnabled),
      .interopAppendwindowspath = r.boolOr("interop_appendwindowspath", defaults.interopAppendwindowspath),
      .systemdEnabled = r.boolOr("systemd_enabled", defaults.systemdEnabled),
  });
}

// {} yields true for the single flag; only an explicit false turns it off.
template <typename Json>
WSLSetupOptions readWslSetupOptions(const Json& json) {
  Reader r(json, "WSLSetupOptions");
  const WSLSetupOptions::Fields defaults;
  return WSLSetupOptions({
      .installLanguageSupportPackages =
          r.boolOr("install_language_support_packages", defaults.installLanguageSupportPackages),
  });
}

template <typename Record>
std::ostream& print(std::ostream& out, const Record& value) {
  return out << value.toString();
}

}  // namespace

// Counts UTF-8 characters rather than bytes and cuts just before the first one too many.
// excerpt("héllo", 2) counts h and é, skips é's second byte, and at the first l has already seen
// 2, so it returns "hé…". A text of exactly `characters` characters comes back whole, without the
// mark.
std::string excerpt(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them means a cut can only
    // fall where a character begins.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == characters) return std::string(text.substr(0, i)) + std::string(kExcerptMark);
  }
  return std::string(text);
}

// --- VariantString --------------------------------------------------------------------------

std::string VariantString::toVariantString(Variant variant) {
  std::string text(enumName(variant));
  // The cast to unsigned char is required: std::tolower has undefined behaviour for negative
  // values other than EOF, and char may be signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Compares with the lower-case names only, so "wsl_setup" is found and "WSL_SETUP" is not. The
// list of names grows along the way and is used only if nothing matches. Casting the index works
// because the members are numbered from 0 without gaps, in the order of the names.
Variant VariantString::fromString(std::string_view text) {
  std::string supported;
  for (std::size_t i = 0; i < EnumTraits<Variant>::names.size(); ++i) {
    const auto variant = static_cast<Variant>(i);
    const std::string name = toVariantString(variant);
    if (name == text) return variant;
    if (!supported.empty()) supported += ", ";
    supported += name;
  }
  // A StateError, unlike enumFromName, which throws an ArgumentError for an unknown name. Callers
  // that handle both need to catch both.
  throw engine::StateError("No element: `" + excerpt(text) +
                           "` is not one of the supported values: " + supported);
}

// --- ErrorReportRef ---------------------------------------------------------------------------

ErrorReportRef ErrorReportRef::fromJson(const nlohmann::json& json) { return readErrorReportRef(json); }
// Ordered JSON has its own overload so that it is read directly, without first being converted to
// the other flavour.
ErrorReportRef ErrorReportRef::fromJson(const nlohmann::ordered_json& json) {
  return readErrorReportRef(json);
}

// ordered_json keeps insertion order, so the order of these assignments is the order on the wire.
// The keys must match those in readErrorReportRef for a record to survive a round trip.
nlohmann::ordered_json ErrorReportRef::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  // The bare member name, because the reader matches it exactly; the form from toString,
  // "ErrorReportState.DONE", would be refused.
  json["state"] = std::string(enumName(f_.state));
  json["base"] = f_.base;
  json["kind"] = std::string(enumName(f_.kind));
  json["seen"] = f_.seen;
  json["oops_id"] = orNull(f_.oopsId);
  return json;
}

// Labels are the C++ field names, not the wire keys: "oopsId: null" here corresponds to "oops_id"
// in the JSON.
std::string ErrorReportRef::toString() const {
  return TextForm("ErrorReportRef")
      .field("state", f_.state)
      .field("base", f_.base)
      .field("kind", f_.kind)
      .field("seen", f_.seen)
      .field("oopsId", f_.oopsId)
      .done();
}

// Covers the same fields that operator== compares, so equal references hash equally. Such values
// hold only within one run of the program, since std::hash promises no more, and should not be
// stored.
std::size_t ErrorReportRef::hash() const {
  return Hasher("ErrorReportRef").add(f_.state).add(f_.base).add(f_.kind).add(f_.seen).add(f_.oopsId).done();
}

// --- ApplicationStatus ------------------------------------------------------------------------

ApplicationStatus ApplicationStatus::fromJson(const nlohmann::json& json) {
  return readApplicationStatus(json);
}
ApplicationStatus ApplicationStatus::fromJson(const nlohmann::ordered_json& json) {
  return readApplicationStatus(json);
}

nlohmann::ordered_json ApplicationStatus::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["state"] = std::string(enumName(f_.state));
  json["confirming_tty"] = f_.confirmingTty;
  // Writes the nested report as a full object through its own toJson, or null when there is no
  // error.
  json["error"] = orNull(f_.error);
  json["cloud_init_ok"] = orNull(f_.cloudInitOk);
  json["interactive"] = orNull(f_.interactive);
  json["echo_syslog_id"] = f_.echoSyslogId;
  json["log_syslog_id"] = f_.logSyslogId;
  json["event_syslog_id"] = f_.eventSyslogId;
  return json;
}

std::string ApplicationStatus::toString() const {
  return TextForm("ApplicationStatus")
      .field("state", f_.state)
      .field("confirmingTty", f_.confirmingTty)
      .field("error", f_.error)
      .field("cloudInitOk", f_.cloudInitOk)
      .field("interactive", f_.interactive)
      .field("echoSyslogId", f_.echoSyslogId)
      .field("logSyslogId", f_.logSyslogId)
      .field("eventSyslogId", f_.eventSyslogId)
      .done();
}

// The optional error is hashed through the std::hash specialisation for ErrorReportRef, which
// calls its hash(), so a change inside the nested report feeds into this value too.
std::size_t ApplicationStatus::hash() const {
  return Hasher("ApplicationStatus")
      .add(f_.state)
      .add(f_.confirmingTty)
      .add(f_.error)
      .add(f_.cloudInitOk)
      .add(f_.interactive)
      .add(f_.echoSyslogId)
      .add(f_.logSyslogId)
      .add(f_.eventSyslogId)
      .done();
}

// --- IdentityData -----------------------------------------------------------------------------

IdentityData IdentityData::fromJson(const nlohmann::json& json) { return readIdentityData(json); }
IdentityData IdentityData::fromJson(const nlohmann::ordered_json& json) { return readIdentityData(json); }

// Fields that are not set are written as "", never as null, since none of them is optional.
nlohmann::ordered_json IdentityData::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["realname"] = f_.realname;
  json["username"] = f_.username;
  json["crypted_password"] = f_.cryptedPassword;
  json["hostname"] = f_.hostname;
  return json;
}

std::string IdentityData::toString() const {
  return TextForm("IdentityData")
      .field("realname", f_.realname)
      .field("username", f_.username)
      .field("cryptedPassword", f_.cryptedPassword.empty() ? "" : "<hidden>")
      .field("hostname", f_.hostname)
      .done();
}

// Includes the crypted password, as operator== does, although toString hides it.
std::size_t IdentityData::hash() const {
  return Hasher("IdentityData")
      .add(f_.realname)
      .add(f_.username)
      .add(f_.cryptedPassword)
      .add(f_.hostname)
      .done();
}

// --- WSLConfigurationBase ---------------------------------------------------------------------

WSLConfigurationBase WSLConfigurationBase::copyWith(Changes changes) const {
  // `changes` is taken by value, so its strings can be moved out; this record is left untouched.
  // Being set is what counts, not the content: an automountOptions of "" clears the options, an
  // unset one keeps them.
  return WSLConfigurationBase({
      .automountRoot = std::move(changes.automountRoot).value_or(f_.automountRoot),
      .automountOptions = std::move(changes.automountOptions).value_or(f_.automountOptions),
      .networkGeneratehosts = changes.networkGeneratehosts.value_or(f_.networkGeneratehosts),
      .networkGenerateresolvconf = changes.networkGenerateresolvconf.value_or(f_.networkGenerateresolvconf),
  });
}

WSLConfigurationBase WSLConfigurationBase::fromJson(const nlohmann::json& json) {
  return readWslConfigurationBase(json);
}
WSLConfigurationBase WSLConfigurationBase::fromJson(const nlohmann::ordered_json& json) {
  return readWslConfigurationBase(json);
}

// Writes all four settings even when they equal the defaults, so the receiver does not have to
// know those defaults.
nlohmann::ordered_json WSLConfigurationBase::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["automount_root"] = f_.automountRoot;
  json["automount_options"] = f_.automountOptions;
  json["network_generatehosts"] = f_.networkGeneratehosts;
  json["network_generateresolvconf"] = f_.networkGenerateresolvconf;
  return json;
}

std::string WSLConfigurationBase::toString() const {
  return TextForm("WSLConfigurationBase")
      .field("automountRoot", f_.automountRoot)
      .field("automountOptions", f_.automountOptions)
      .field("networkGeneratehosts", f_.networkGeneratehosts)
      .field("networkGenerateresolvconf", f_.networkGenerateresolvconf)
      .done();
}

std::size_t WSLConfigurationBase::hash() const {
  return Hasher("WSLConfigurationBase")
      .add(f_.automountRoot)
      .add(f_.automountOptions)
      .add(f_.networkGeneratehosts)
      .add(f_.networkGenerateresolvconf)
      .done();
}

// --- WSLConfigurationAdvanced -----------------------------------------------------------------

WSLConfigurationAdvanced WSLConfigurationAdvanced::copyWith(Changes changes) const {
  // An engaged false counts as a change: copyWith({.systemdEnabled = false}) turns systemd off and
  // keeps the other four flags.
  return WSLConfigurationAdvanced({
      .automountEnabled = changes.automountEnabled.value_or(f_.automountEnabled),
      .automountMountfstab = changes.automountMountfstab.value_or(f_.automountMountfstab),
      .interopEnabled = changes.interopEnabled.value_or(f_.interopEnabled),
      .interopAppendwindowspath = changes.interopAppendwindowspath.value_or(f_.interopAppendwindowspath),
      .systemdEnabled = changes.systemdEnabled.value_or(f_.systemdEnabled),
  });
}

WSLConfigurationAdvanced WSLConfigurationAdvanced::fromJson(const nlohmann::json& json) {
  return readWslConfigurationAdvanced(json);
}
WSLConfigurationAdvanced WSLConfigurationAdvanced::fromJson(const nlohmann::ordered_json& json) {
  return readWslConfigurationAdvanced(json);
}

// The keys are repeated from readWslConfigurationAdvanced. A misspelt one would not raise an error
// on reading back; the flag would quietly take its default.
nlohmann::ordered_json WSLConfigurationAdvanced::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["automount_enabled"] = f_.automountEnabled;
  json["automount_mountfstab"] = f_.automountMountfstab;
  json["interop_enabled"] = f_.interopEnabled;
  json["interop_appendwindowspath"] = f_.interopAppendwindowspath;
  json["systemd_enabled"] = f_.systemdEnabled;
  return json;
}

std::string WSLConfigurationAdvanced::toString() const {
  return TextForm("WSLConfigurationAdvanced")
      .field("automountEnabled", f_.automountEnabled)
      .field("automountMountfstab", f_.automountMountfstab)
      .field("interopEnabled", f_.interopEnabled)
      .field("interopAppendwindowspath", f_.interopAppendwindowspath)
      .field("systemdEnabled", f_.systemdEnabled)
      .done();
}

// All five fields are booleans, so only the order of the add() calls tells them apart: the same
// value moved to another flag is mixed in at a different step.
std::size_t WSLConfigurationAdvanced::hash() const {
  return Hasher("WSLConfigurationAdvanced")
      .add(f_.automountEnabled)
      .add(f_.automountMountfstab)
      .add(f_.interopEnabled)
      .add(f_.interopAppendwindowspath)
      .add(f_.systemdEnabled)
      .done();
}

// --- WSLSetupOptions --------------------------------------------------------------------------

WSLSetupOptions WSLSetupOptions::fromJson(const nlohmann::json& json) { return readWslSetupOptions(json); }
WSLSetupOptions WSLSetupOptions::fromJson(const nlohmann::ordered_json& json) {
  return readWslSetupOptions(json);
}

nlohmann::ordered_json WSLSetupOptions::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["install_language_support_packages"] = f_.installLanguageSupportPackages;
  return json;
}

// Gives, for example, "WSLSetupOptions(installLanguageSupportPackages: true)".
std::string WSLSetupOptions::toString() const {
  return TextForm("WSLSetupOptions")
      .field("installLanguageSupportPackages", f_.installLanguageSupportPackages)
      .done();
}

std::size_t WSLSetupOptions::hash() const {
  return Hasher("WSLSetupOptions").add(f_.installLanguageSupportPackages).done();
}

// --- Printing and busy states -----------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const ErrorReportRef& value) { return print(out, value); }
std::ostream& operator<<(std::ostream& out, const ApplicationStatus& value) { return print(out, value); }
// Prints through toString, so streaming an identity shows "<hidden>" in place of a non-empty
// crypted password.
std::ostream& operator<<(std::ostream& out, const IdentityData& value) { return print(out, value); }
std::ostream& operator<<(std::ostream& out, const WSLConfigurationBase& value) { return print(out, value); }
std::ostream& operator<<(std::ostream& out, const WSLConfigurationAdvanced& value) {
  return print(out, value);
}
std::ostream& operator<<(std::ostream& out, const WSLSetupOptions& value) { return print(out, value); }

// Relies on declaration order: STARTING_UP is 0 and DONE is 9, so the values 1 to 8 are busy. That
// includes NEEDS_CONFIRMATION and WAITING, while ERROR (10) and EXITED (11) are not busy. A state
// inserted between the two bounds becomes busy without any change here.
bool isBusyState(ApplicationState state) {
  return state > ApplicationState::STARTING_UP && state < ApplicationState::DONE;
}

// The has_value() test must come first, since dereferencing an empty optional is undefined
// behaviour.
bool isBusy(const std::optional<ApplicationStatus>& status) {
  return status.has_value() && isBusyState(status->state());
}

}  // namespace pendrel_client
