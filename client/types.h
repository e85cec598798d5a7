#pragma once
// The records and enumerations exchanged with the installer server, with their JSON form.
//
// Records are immutable values: they are made from a `Fields` struct with designated
// initialisers (members without a default must be given), read through getters, and edited
// by replacing the whole record, e.g. `config = config.copyWith({.automountOptions = "metadata"})`.

#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "engine/error.h"

namespace pendrel_client {

// ---------------------------------------------------------------------------------------------
// Enumerations. Their members travel as their names; the declaration order is significant
// (busy states are a range of `ApplicationState`).

enum class ApplicationState {
  STARTING_UP,
  CLOUD_INIT_WAIT,
  EARLY_COMMANDS,
  NEEDS_CONFIRMATION,
  WAITING,
  RUNNING,
  UU_RUNNING,
  UU_CANCELLING,
  LATE_COMMANDS,  // reported by newer servers
  DONE,
  ERROR,
  EXITED,
};

enum class ErrorReportState { INCOMPLETE, LOADING, DONE, ERROR_GENERATING, ERROR_LOADING };

enum class ErrorReportKind {
  BLOCK_PROBE_FAIL,
  DISK_PROBE_FAIL,
  INSTALL_FAIL,
  UI,
  NETWORK_FAIL,
  NETWORK_CLIENT_FAIL,
  SERVER_REQUEST_FAIL,
  UNKNOWN,
};

enum class UsernameValidation { OK, ALREADY_IN_USE, SYSTEM_RESERVED, INVALID_CHARS, TOO_LONG };

enum class Variant { SERVER, DESKTOP, WSL_SETUP, WSL_CONFIGURATION };

// Names of the members, indexed by their value.
template <typename E>
struct EnumTraits;

template <>
struct EnumTraits<ApplicationState> {
  static constexpr std::string_view typeName = "ApplicationState";
  static constexpr std::array<std::string_view, 12> names = {
      "STARTING_UP", "CLOUD_INIT_WAIT", "EARLY_COMMANDS", "NEEDS_CONFIRMATION", "WAITING",
      "RUNNING",     "UU_RUNNING",      "UU_CANCELLING",  "LATE_COMMANDS",      "DONE",
      "ERROR",       "EXITED"};
};

template <>
struct EnumTraits<ErrorReportState> {
  static constexpr std::string_view typeName = "ErrorReportState";
  static constexpr std::array<std::string_view, 5> names = {"INCOMPLETE", "LOADING", "DONE",
                                                            "ERROR_GENERATING", "ERROR_LOADING"};
};

template <>
struct EnumTraits<ErrorReportKind> {
  static constexpr std::string_view typeName = "ErrorReportKind";
  static constexpr std::array<std::string_view, 8> names = {
      "BLOCK_PROBE_FAIL", "DISK_PROBE_FAIL",     "INSTALL_FAIL",        "UI",
      "NETWORK_FAIL",     "NETWORK_CLIENT_FAIL", "SERVER_REQUEST_FAIL", "UNKNOWN"};
};

template <>
struct EnumTraits<UsernameValidation> {
  static constexpr std::string_view typeName = "UsernameValidation";
  static constexpr std::array<std::string_view, 5> names = {"OK", "ALREADY_IN_USE", "SYSTEM_RESERVED",
                                                            "INVALID_CHARS", "TOO_LONG"};
};

template <>
struct EnumTraits<Variant> {
  static constexpr std::string_view typeName = "Variant";
  static constexpr std::array<std::string_view, 4> names = {"SERVER", "DESKTOP", "WSL_SETUP",
                                                            "WSL_CONFIGURATION"};
};

// A member added to an enumeration must also get its name.
static_assert(EnumTraits<ApplicationState>::names.size() == std::size_t(ApplicationState::EXITED) + 1);
static_assert(EnumTraits<ErrorReportState>::names.size() == std::size_t(ErrorReportState::ERROR_LOADING) + 1);
static_assert(EnumTraits<ErrorReportKind>::names.size() == std::size_t(ErrorReportKind::UNKNOWN) + 1);
static_assert(EnumTraits<UsernameValidation>::names.size() == std::size_t(UsernameValidation::TOO_LONG) + 1);
static_assert(EnumTraits<Variant>::names.size() == std::size_t(Variant::WSL_CONFIGURATION) + 1);

template <typename E>
concept NamedEnum = requires {
  EnumTraits<E>::typeName;
  EnumTraits<E>::names;
};

// The member's name, e.g. "WAITING" (empty for a value outside the enumeration).
template <NamedEnum E>
constexpr std::string_view enumName(E value) {
  const auto index = static_cast<std::size_t>(value);
  return index < EnumTraits<E>::names.size() ? EnumTraits<E>::names[index] : std::string_view{};
}

// The member whose name is exactly `name`, if any.
template <NamedEnum E>
constexpr std::optional<E> tryEnumFromName(std::string_view name) {
  for (std::size_t i = 0; i < EnumTraits<E>::names.size(); ++i) {
    if (EnumTraits<E>::names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Every member name in declaration order, joined by ", ".
template <NamedEnum E>
std::string supportedValues() {
  std::string out;
  for (const auto name : EnumTraits<E>::names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// What a message quotes of a text from outside: its first `characters` characters (cut at a
// character boundary) and kExcerptMark when there was more. An answer may be a mebibyte.
inline constexpr std::size_t kExcerptCharacters = 200;
inline constexpr std::string_view kExcerptMark = "\u2026";  // …
std::string excerpt(std::string_view text, std::size_t characters = kExcerptCharacters);

// The member whose name is exactly `name`; otherwise an engine::ArgumentError naming the
// value (a prefix of it) and listing the supported ones.
template <NamedEnum E>
E enumFromName(std::string_view name) {
  if (auto value = tryEnumFromName<E>(name)) return *value;
  throw engine::ArgumentError("`" + excerpt(name) + "` is not one of the supported values: " + supportedValues<E>());
}

// The text form, e.g. "ApplicationState.WAITING".
template <NamedEnum E>
std::string toString(E value) {
  return std::string(EnumTraits<E>::typeName) + "." + std::string(enumName(value));
}

template <NamedEnum E>
std::ostream& operator<<(std::ostream& out, E value) {
  return out << toString(value);
}

// `Variant` travels in lower case ("wsl_setup").
struct VariantString {
  static std::string toVariantString(Variant variant);
  // The first member whose lower-case name equals `text`; engine::StateError when none does.
  static Variant fromString(std::string_view text);
};

// ---------------------------------------------------------------------------------------------
// Errors of reading a record.

// A member is missing, null or of the wrong JSON type where the record needs a value of a
// given type, or the record itself is not a JSON object. Unknown or missing enumeration
// names throw a plain engine::ArgumentError.
class JsonTypeError : public engine::ArgumentError {
 public:
  using engine::ArgumentError::ArgumentError;
};

// ---------------------------------------------------------------------------------------------
// Records. Each reads from a JSON object (`fromJson`, either JSON flavour), writes every member
// in wire order with absent fields as null (`toJson`), and has a text form (`toString`).

class ErrorReportRef {
 public:
  struct Fields {
    ErrorReportState state;
    std::string base;
    ErrorReportKind kind;
    bool seen;
    std::optional<std::string> oopsId = std::nullopt;
    bool operator==(const Fields&) const = default;
  };

  explicit ErrorReportRef(Fields fields) : f_(std::move(fields)) {}

  ErrorReportState state() const { return f_.state; }
  const std::string& base() const { return f_.base; }
  ErrorReportKind kind() const { return f_.kind; }
  bool seen() const { return f_.seen; }
  const std::optional<std::string>& oopsId() const { return f_.oopsId; }

  static ErrorReportRef fromJson(const nlohmann::json& json);
  static ErrorReportRef fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  std::string toString() const;
  std::size_t hash() const;

  bool operator==(const ErrorReportRef&) const = default;

 private:
  Fields f_;
};

class ApplicationStatus {
 public:
  struct Fields {
    ApplicationState state;
    std::string confirmingTty;
    std::optional<ErrorReportRef> error = std::nullopt;
    std::optional<bool> cloudInitOk = std::nullopt;
    std::optional<bool> interactive = std::nullopt;
    std::string echoSyslogId;
    std::string logSyslogId;
    std::string eventSyslogId;
    bool operator==(const Fields&) const = default;
  };

  explicit ApplicationStatus(Fields fields) : f_(std::move(fields)) {}

  ApplicationState state() const { return f_.state; }
  const std::string& confirmingTty() const { return f_.confirmingTty; }
  const std::optional<ErrorReportRef>& error() const { return f_.error; }
  std::optional<bool> cloudInitOk() const { return f_.cloudInitOk; }
  std::optional<bool> interactive() const { return f_.interactive; }
  const std::string& echoSyslogId() const { return f_.echoSyslogId; }
  const std::string& logSyslogId() const { return f_.logSyslogId; }
  const std::string& eventSyslogId() const { return f_.eventSyslogId; }

  static ApplicationStatus fromJson(const nlohmann::json& json);
  static ApplicationStatus fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  std::string toString() const;
  std::size_t hash() const;

  bool operator==(const ApplicationStatus&) const = default;

 private:
  Fields f_;
};

class IdentityData {
 public:
  struct Fields {
    std::string realname = "";
    std::string username = "";
    std::string cryptedPassword = "";
    std::string hostname = "";
    bool operator==(const Fields&) const = default;
  };

  IdentityData() = default;
  explicit IdentityData(Fields fields) : f_(std::move(fields)) {}

  const std::string& realname() const { return f_.realname; }
  const std::string& username() const { return f_.username; }
  const std::string& cryptedPassword() const { return f_.cryptedPassword; }
  const std::string& hostname() const { return f_.hostname; }

  static IdentityData fromJson(const nlohmann::json& json);
  static IdentityData fromJson(const nlohmann::ordered_json& json);
  // Carries the crypted password: never log it.
  nlohmann::ordered_json toJson() const;
  // Safe to log: a non-empty crypted password shows as "<hidden>".
  std::string toString() const;
  std::size_t hash() const;

  bool operator==(const IdentityData&) const = default;

 private:
  Fields f_;
};

class WSLConfigurationBase {
 public:
  struct Fields {
    std::string automountRoot = "/mnt/";
    std::string automountOptions = "";
    bool networkGeneratehosts = true;
    bool networkGenerateresolvconf = true;
    bool operator==(const Fields&) const = default;
  };
  // Fields left unset keep their value in `copyWith`.
  struct Changes {
    std::optional<std::string> automountRoot = std::nullopt;
    std::optional<std::string> automountOptions = std::nullopt;
    std::optional<bool> networkGeneratehosts = std::nullopt;
    std::optional<bool> networkGenerateresolvconf = std::nullopt;
  };

  WSLConfigurationBase() = default;
  explicit WSLConfigurationBase(Fields fields) : f_(std::move(fields)) {}

  const std::string& automountRoot() const { return f_.automountRoot; }
  const std::string& automountOptions() const { return f_.automountOptions; }
  bool networkGeneratehosts() const { return f_.networkGeneratehosts; }
  bool networkGenerateresolvconf() const { return f_.networkGenerateresolvconf; }

  WSLConfigurationBase copyWith(Changes changes) const;

  static WSLConfigurationBase fromJson(const nlohmann::json& json);
  static WSLConfigurationBase fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  std::string toString() const;
  std::size_t hash() const;

  bool operator==(const WSLConfigurationBase&) const = default;

 private:
  Fields f_;
};

class WSLConfigurationAdvanced {
 public:
  struct Fields {
    bool automountEnabled = true;
    bool automountMountfstab = true;
    bool interopEnabled = true;
    bool interopAppendwindowspath = true;
    bool systemdEnabled = false;
    bool operator==(const Fields&) const = default;
  };
  // Fields left unset keep their value in `copyWith`.
  struct Changes {
    std::optional<bool> automountEnabled = std::nullopt;
    std::optional<bool> automountMountfstab = std::nullopt;
    std::optional<bool> interopEnabled = std::nullopt;
    std::optional<bool> interopAppendwindowspath = std::nullopt;
    std::optional<bool> systemdEnabled = std::nullopt;
  };

  WSLConfigurationAdvanced() = default;
  explicit WSLConfigurationAdvanced(Fields fields) : f_(fields) {}

  bool automountEnabled() const { return f_.automountEnabled; }
  bool automountMountfstab() const { return f_.automountMountfstab; }
  bool interopEnabled() const { return f_.interopEnabled; }
  bool interopAppendwindowspath() const { return f_.interopAppendwindowspath; }
  bool systemdEnabled() const { return f_.systemdEnabled; }

  WSLConfigurationAdvanced copyWith(Changes changes) const;

  static WSLConfigurationAdvanced fromJson(const nlohmann::json& json);
  static WSLConfigurationAdvanced fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  std::string toString() const;
  std::size_t hash() const;

  bool operator==(const WSLConfigurationAdvanced&) const = default;

 private:
  Fields f_;
};

class WSLSetupOptions {
 public:
  struct Fields {
    bool installLanguageSupportPackages = true;
    bool operator==(const Fields&) const = default;
  };

  WSLSetupOptions() = default;
  explicit WSLSetupOptions(Fields fields) : f_(fields) {}

  bool installLanguageSupportPackages() const { return f_.installLanguageSupportPackages; }

  static WSLSetupOptions fromJson(const nlohmann::json& json);
  static WSLSetupOptions fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  std::string toString() const;
  std::size_t hash() const;

  bool operator==(const WSLSetupOptions&) const = default;

 private:
  Fields f_;
};

std::ostream& operator<<(std::ostream& out, const ErrorReportRef& value);
std::ostream& operator<<(std::ostream& out, const ApplicationStatus& value);
std::ostream& operator<<(std::ostream& out, const IdentityData& value);
std::ostream& operator<<(std::ostream& out, const WSLConfigurationBase& value);
std::ostream& operator<<(std::ostream& out, const WSLConfigurationAdvanced& value);
std::ostream& operator<<(std::ostream& out, const WSLSetupOptions& value);

// ---------------------------------------------------------------------------------------------
// Busy: the server is working, from CLOUD_INIT_WAIT up to (not including) DONE.

bool isBusyState(ApplicationState state);
// False when there is no status yet.
bool isBusy(const std::optional<ApplicationStatus>& status);

}  // namespace pendrel_client

template <>
struct std::hash<pendrel_client::ErrorReportRef> {
  std::size_t operator()(const pendrel_client::ErrorReportRef& value) const { return value.hash(); }
};
template <>
struct std::hash<pendrel_client::ApplicationStatus> {
  std::size_t operator()(const pendrel_client::ApplicationStatus& value) const { return value.hash(); }
};
template <>
struct std::hash<pendrel_client::IdentityData> {
  std::size_t operator()(const pendrel_client::IdentityData& value) const { return value.hash(); }
};
template <>
struct std::hash<pendrel_client::WSLConfigurationBase> {
  std::size_t operator()(const pendrel_client::WSLConfigurationBase& value) const { return value.hash(); }
};
template <>
struct std::hash<pendrel_client::WSLConfigurationAdvanced> {
  std::size_t operator()(const pendrel_client::WSLConfigurationAdvanced& value) const { return value.hash(); }
};
template <>
struct std::hash<pendrel_client::WSLSetupOptions> {
  std::size_t operator()(const pendrel_client::WSLSetupOptions& value) const { return value.hash(); }
};
