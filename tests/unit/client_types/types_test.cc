/*
 * Checks the client's value types: enumerations and their names, records read from and written to
 * JSON, text forms, equality, hashes, partial copies and the shortening of long text. Reading is
 * driven by a table whose rows hold a JSON text and the expected text form or error message, so
 * the reading rules and toString are tested together. A member of the wrong JSON type gives a
 * JsonTypeError, an unknown or absent enumeration name an engine::ArgumentError. Writing is
 * compared as exact text, and the round trip then joins both directions through operator==.
 */
#include "client/types.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace pendrel_client {
namespace {

using nlohmann::json;

// Has its optional oopsId filled in, so the tests that write, reread and print it cover that
// member with a value.
const ErrorReportRef kReport({
    .state = ErrorReportState::ERROR_LOADING,
    .base = "/var/crash/1.crash",
    .kind = ErrorReportKind::INSTALL_FAIL,
    .seen = false,
    .oopsId = "oops-42",
});

// Leaves error, cloudInitOk and interactive unset, which makes it the sample for how absent
// members are written and printed.
ApplicationStatus waitingStatus() {
  return ApplicationStatus({
      .state = ApplicationState::WAITING,
      .confirmingTty = "/dev/tty1",
      .echoSyslogId = "echo.1",
      .logSyslogId = "log.1",
      .eventSyslogId = "event.1",
  });
}

// --- Enumerations -----------------------------------------------------------------------------

TEST(EnumerationsTest, NamesTextFormsAndLookupFollowDeclarationOrder) {
  EXPECT_EQ(enumName(ApplicationState::STARTING_UP), "STARTING_UP");
  EXPECT_EQ(enumName(ApplicationState::EXITED), "EXITED");
  // The text form puts the type's name in front, whereas enumName gives the bare name that travels
  // in JSON.
  EXPECT_EQ(toString(ApplicationState::RUNNING), "ApplicationState.RUNNING");
  EXPECT_EQ(toString(UsernameValidation::TOO_LONG), "UsernameValidation.TOO_LONG");
  EXPECT_EQ(toString(ErrorReportKind::UI), "ErrorReportKind.UI");
  EXPECT_EQ(toString(ErrorReportState::ERROR_GENERATING), "ErrorReportState.ERROR_GENERATING");
  EXPECT_EQ(toString(Variant::WSL_CONFIGURATION), "Variant.WSL_CONFIGURATION");

  EXPECT_EQ(supportedValues<ApplicationState>(),
            "STARTING_UP, CLOUD_INIT_WAIT, EARLY_COMMANDS, NEEDS_CONFIRMATION, WAITING, RUNNING, UU_RUNNING, "
            "UU_CANCELLING, LATE_COMMANDS, DONE, ERROR, EXITED");
  // Every name maps back to its own member, so the name table and the enum agree.
  for (std::size_t i = 0; i < EnumTraits<ApplicationState>::names.size(); ++i) {
    // The index doubles as the value, which holds as long as the enumerators count up from zero
    // without gaps. Moving a state in the enum but not in the name table fails here.
    EXPECT_EQ(enumFromName<ApplicationState>(EnumTraits<ApplicationState>::names[i]),
              static_cast<ApplicationState>(i));
  }
  EXPECT_EQ(enumFromName<UsernameValidation>("ALREADY_IN_USE"), UsernameValidation::ALREADY_IN_USE);
  // The try form answers an unknown name with an empty optional where enumFromName throws.
  EXPECT_EQ(tryEnumFromName<UsernameValidation>("ok"), std::nullopt);  // case matters
}

TEST(EnumerationsTest, UnknownNameIsAnArgumentErrorListingTheSupportedValues) {
  try {
    enumFromName<UsernameValidation>("too_long");
    FAIL() << "no error";
  } catch (const engine::ArgumentError& e) {
    // The message quotes the name as it was given and then lists the names in declaration order,
    // so adding a member changes this text.
    EXPECT_STREQ(e.what(),
                 "`too_long` is not one of the supported values: OK, ALREADY_IN_USE, SYSTEM_RESERVED, "
                 "INVALID_CHARS, TOO_LONG");
  }
}

TEST(EnumerationsTest, BusyStatesLieBetweenStartingUpAndDone) {
  // ERROR and EXITED are declared after DONE, so they are not busy either.
  const std::vector<std::pair<ApplicationState, bool>> cases = {
      {ApplicationState::STARTING_UP, false},   {ApplicationState::CLOUD_INIT_WAIT, true},
      {ApplicationState::EARLY_COMMANDS, true}, {ApplicationState::NEEDS_CONFIRMATION, true},
      {ApplicationState::WAITING, true},        {ApplicationState::RUNNING, true},
      {ApplicationState::UU_RUNNING, true},     {ApplicationState::UU_CANCELLING, true},
      {ApplicationState::LATE_COMMANDS, true},  {ApplicationState::DONE, false},
      {ApplicationState::ERROR, false},         {ApplicationState::EXITED, false},
  };
  // Fails when a state is added without a row here, so that someone has to decide whether it is
  // busy.
  ASSERT_EQ(cases.size(), EnumTraits<ApplicationState>::names.size());
  for (const auto& [state, busy] : cases) {
    EXPECT_EQ(isBusyState(state), busy) << state;
    // The same answer is wanted through the overload that takes a status. The status is read from
    // JSON with its required texts present but empty, so the state alone can make the difference.
    EXPECT_EQ(isBusy(ApplicationStatus::fromJson(json::parse(
                  R"({"state":")" + std::string(enumName(state)) +
                  R"(","confirming_tty":"","echo_syslog_id":"","log_syslog_id":"","event_syslog_id":""})"))),
              busy)
        << state;
  }
  // No status at all counts as not busy.
  EXPECT_FALSE(isBusy(std::nullopt));
}

TEST(VariantStringTest, TravelsInLowerCase) {
  EXPECT_EQ(VariantString::toVariantString(Variant::SERVER), "server");
  EXPECT_EQ(VariantString::toVariantString(Variant::DESKTOP), "desktop");
  EXPECT_EQ(VariantString::toVariantString(Variant::WSL_SETUP), "wsl_setup");
  EXPECT_EQ(VariantString::toVariantString(Variant::WSL_CONFIGURATION), "wsl_configuration");
  EXPECT_EQ(VariantString::fromString("wsl_setup"), Variant::WSL_SETUP);
  EXPECT_EQ(VariantString::fromString("wsl_configuration"), Variant::WSL_CONFIGURATION);
  // The match is exact: upper case, surrounding quotes, a trailing blank and the empty text are
  // refused. The error is a StateError here, not the ArgumentError that enumFromName gives.
  for (const char* text : {"WSL_SETUP", "", "\"wsl_setup\"", "wsl_setup "}) {
    EXPECT_THROW(VariantString::fromString(text), engine::StateError) << text;
  }
  try {
    // The loop above already demands an error for this text, so this block looks at the message
    // alone. It lists the lower-case forms, not the names of the enumerators.
    VariantString::fromString("WSL_SETUP");
  } catch (const engine::StateError& e) {
    EXPECT_STREQ(e.what(),
                 "No element: `WSL_SETUP` is not one of the supported values: server, desktop, wsl_setup, "
                 "wsl_configuration");
  }
}

// --- Reading ----------------------------------------------------------------------------------

enum class Outcome { kRead, kTypeError, kArgumentError };

// One row of the reading table. The function hides which record is read, so rows for six record
// types fit in one vector and one loop.
struct ReadCase {
  std::string name;
  std::function<std::string(const json&)> read;  // the record's text form
  std::string input;
  Outcome outcome;
  std::string expected;  // the text form read, or the error message
};

// Makes the reader for a record type. Comparing the text form lets a row check the members of a
// record in one string, defaults included.
template <typename Record>
std::function<std::string(const json&)> as() {
  return [](const json& j) { return Record::fromJson(j).toString(); };
}

// The last three required members of a status, without braces. A row puts its own members and a
// comma in front and closes the object after it.
const std::string kStatusRest = R"("echo_syslog_id":"e","log_syslog_id":"l","event_syslog_id":"v")";
// Written out instead of calling supportedValues, so an error in that function cannot hide in both
// the message and the expectation.
const std::string kStateList =
    "STARTING_UP, CLOUD_INIT_WAIT, EARLY_COMMANDS, NEEDS_CONFIRMATION, WAITING, RUNNING, UU_RUNNING, "
    "UU_CANCELLING, LATE_COMMANDS, DONE, ERROR, EXITED";

// The rows cover three kinds of member. A required one fails with a type error whether it is
// missing or null. An optional one reads as null in both cases, and one with a default takes that
// default, such as /mnt/ for a null automount_root. A value of the wrong type is an error in spite
// of a default: "false" in quotes is not a truth value. Enumeration members differ, since a
// missing, null, numeric or unknown one gives an argument error.
std::vector<ReadCase> readCases() {
  const auto status = as<ApplicationStatus>();
  const auto report = as<ErrorReportRef>();
  const auto identity = as<IdentityData>();
  const auto base = as<WSLConfigurationBase>();
  const auto advanced = as<WSLConfigurationAdvanced>();
  const auto options = as<WSLSetupOptions>();
  using enum Outcome;
  // Members are read in order and the first problem is the one reported: the row with the number 7
  // also lacks the two ids after it, yet the message names echo_syslog_id. An error inside a
  // nested report names ErrorReportRef, not the status around it. Unknown members such as
  // future_member are ignored. The password prints as <hidden> when there is one and as nothing
  // when it is empty.
  return {
      // ApplicationStatus
      {"status without optional members", status,
       R"({"state":"RUNNING","confirming_tty":"",)" + kStatusRest + "}", kRead,
       "ApplicationStatus(state: ApplicationState.RUNNING, confirmingTty: , error: null, cloudInitOk: null, "
       "interactive: null, echoSyslogId: e, logSyslogId: l, eventSyslogId: v)"},
      {"status with everything and an unknown member", status,
       R"({"state":"ERROR","confirming_tty":"tty","error":{"state":"DONE","base":"b","kind":"UI","seen":true},)"
       R"("cloud_init_ok":false,"interactive":true,"future_member":[1,2],)" +
           kStatusRest + "}",
       kRead,
       "ApplicationStatus(state: ApplicationState.ERROR, confirmingTty: tty, error: ErrorReportRef(state: "
       "ErrorReportState.DONE, base: b, kind: ErrorReportKind.UI, seen: true, oopsId: null), cloudInitOk: "
       "false, "
       "interactive: true, echoSyslogId: e, logSyslogId: l, eventSyslogId: v)"},
      {"status with null optional members", status,
       R"({"state":"DONE","confirming_tty":"","error":null,"cloud_init_ok":null,"interactive":null,)" +
           kStatusRest + "}",
       kRead,
       "ApplicationStatus(state: ApplicationState.DONE, confirmingTty: , error: null, cloudInitOk: null, "
       "interactive: null, echoSyslogId: e, logSyslogId: l, eventSyslogId: v)"},
      {"status without confirming_tty", status, R"({"state":"RUNNING",)" + kStatusRest + "}", kTypeError,
       R"(ApplicationStatus: member "confirming_tty" must be a string, but it is missing)"},
      {"status with null confirming_tty", status,
       R"({"state":"RUNNING","confirming_tty":null,)" + kStatusRest + "}", kTypeError,
       R"(ApplicationStatus: member "confirming_tty" must be a string, but it is null)"},
      {"status with a number for a text", status,
       R"({"state":"RUNNING","confirming_tty":"","echo_syslog_id":7})", kTypeError,
       R"(ApplicationStatus: member "echo_syslog_id" must be a string, but it is a number)"},
      {"status with a text for a truth value", status,
       R"({"state":"RUNNING","confirming_tty":"","interactive":"true",)" + kStatusRest + "}", kTypeError,
       R"(ApplicationStatus: member "interactive" must be a boolean, but it is a string)"},
      {"status with a list for the error report", status,
       R"({"state":"RUNNING","confirming_tty":"","error":[],)" + kStatusRest + "}", kTypeError,
       R"(ApplicationStatus: member "error" must be an object, but it is an array)"},
      {"status with a broken error report", status,
       R"({"state":"RUNNING","confirming_tty":"","error":{"state":"DONE","base":"b","kind":"UI"},)" +
           kStatusRest + "}",
       kTypeError, R"(ErrorReportRef: member "seen" must be a boolean, but it is missing)"},
      {"status with an unknown state", status,
       R"({"state":"PAUSED","confirming_tty":"",)" + kStatusRest + "}", kArgumentError,
       "`PAUSED` is not one of the supported values: " + kStateList},
      {"status with a lower-case state", status,
       R"({"state":"running","confirming_tty":"",)" + kStatusRest + "}", kArgumentError,
       "`running` is not one of the supported values: " + kStateList},
      {"status with a number for the state", status, R"({"state":3,"confirming_tty":"",)" + kStatusRest + "}",
       kArgumentError, "`3` is not one of the supported values: " + kStateList},
      {"status without state", status, R"({"confirming_tty":"",)" + kStatusRest + "}", kArgumentError,
       "A value must be provided. Supported values: " + kStateList},
      {"status with null state", status, R"({"state":null,"confirming_tty":"",)" + kStatusRest + "}",
       kArgumentError, "A value must be provided. Supported values: " + kStateList},
      {"status that is a list", status, R"([{"state":"RUNNING"}])", kTypeError,
       "ApplicationStatus: expected a JSON object, but it is an array"},
      {"status that is a string", status, R"("RUNNING")", kTypeError,
       "ApplicationStatus: expected a JSON object, but it is a string"},
      // ErrorReportRef
      {"report without oops_id", report, R"({"state":"LOADING","base":"b","kind":"UNKNOWN","seen":false})",
       kRead,
       "ErrorReportRef(state: ErrorReportState.LOADING, base: b, kind: ErrorReportKind.UNKNOWN, seen: false, "
       "oopsId: null)"},
      {"report with oops_id", report,
       R"({"state":"INCOMPLETE","base":"b","kind":"NETWORK_FAIL","seen":true,"oops_id":"x1"})", kRead,
       "ErrorReportRef(state: ErrorReportState.INCOMPLETE, base: b, kind: ErrorReportKind.NETWORK_FAIL, "
       "seen: true, "
       "oopsId: x1)"},
      {"report without seen", report, R"({"state":"LOADING","base":"b","kind":"UNKNOWN"})", kTypeError,
       R"(ErrorReportRef: member "seen" must be a boolean, but it is missing)"},
      {"report with a number for oops_id", report,
       R"({"state":"LOADING","base":"b","kind":"UI","seen":true,"oops_id":5})", kTypeError,
       R"(ErrorReportRef: member "oops_id" must be a string, but it is a number)"},
      {"report with an unknown kind", report, R"({"state":"LOADING","base":"b","kind":"OOPS","seen":true})",
       kArgumentError,
       "`OOPS` is not one of the supported values: BLOCK_PROBE_FAIL, DISK_PROBE_FAIL, INSTALL_FAIL, UI, "
       "NETWORK_FAIL, NETWORK_CLIENT_FAIL, SERVER_REQUEST_FAIL, UNKNOWN"},
      {"report without state", report, R"({"base":"b","kind":"UI","seen":true})", kArgumentError,
       "A value must be provided. Supported values: INCOMPLETE, LOADING, DONE, ERROR_GENERATING, "
       "ERROR_LOADING"},
      // IdentityData
      {"identity with a null realname", identity, R"({"realname":null})", kRead,
       "IdentityData(realname: , username: , cryptedPassword: , hostname: )"},
      {"identity with values", identity,
       R"({"realname":"Zoë","username":"zoe","crypted_password":"$6$salt$hash","hostname":"box"})", kRead,
       "IdentityData(realname: Zoë, username: zoe, cryptedPassword: <hidden>, hostname: box)"},
      {"identity with a truth value for a text", identity, R"({"username":true})", kTypeError,
       R"(IdentityData: member "username" must be a string, but it is a boolean)"},
      {"identity with an object for the password", identity, R"({"crypted_password":{"a":1}})", kTypeError,
       R"(IdentityData: member "crypted_password" must be a string, but it is an object)"},
      {"identity that is null", identity, "null", kTypeError,
       "IdentityData: expected a JSON object, but it is null"},
      // WSLConfigurationBase
      {"base from an empty object", base, "{}", kRead,
       "WSLConfigurationBase(automountRoot: /mnt/, automountOptions: , networkGeneratehosts: true, "
       "networkGenerateresolvconf: true)"},
      {"base from nulls and values", base,
       R"({"automount_root":null,"automount_options":"metadata","network_generatehosts":false,)"
       R"("network_generateresolvconf":null})",
       kRead,
       "WSLConfigurationBase(automountRoot: /mnt/, automountOptions: metadata, networkGeneratehosts: false, "
       "networkGenerateresolvconf: true)"},
      {"base with a text for a truth value despite its default", base, R"({"network_generatehosts":"false"})",
       kTypeError,
       R"(WSLConfigurationBase: member "network_generatehosts" must be a boolean, but it is a string)"},
      {"base with a number for a truth value", base, R"({"network_generateresolvconf":0})", kTypeError,
       R"(WSLConfigurationBase: member "network_generateresolvconf" must be a boolean, but it is a number)"},
      // WSLConfigurationAdvanced
      {"advanced from an empty object", advanced, "{}", kRead,
       "WSLConfigurationAdvanced(automountEnabled: true, automountMountfstab: true, interopEnabled: true, "
       "interopAppendwindowspath: true, systemdEnabled: false)"},
      {"advanced with values", advanced,
       R"({"automount_enabled":false,"interop_appendwindowspath":false,"systemd_enabled":true})", kRead,
       "WSLConfigurationAdvanced(automountEnabled: false, automountMountfstab: true, interopEnabled: true, "
       "interopAppendwindowspath: false, systemdEnabled: true)"},
      {"advanced with a list for a truth value", advanced, R"({"systemd_enabled":[true]})", kTypeError,
       R"(WSLConfigurationAdvanced: member "systemd_enabled" must be a boolean, but it is an array)"},
      {"advanced that is a list", advanced, "[]", kTypeError,
       "WSLConfigurationAdvanced: expected a JSON object, but it is an array"},
      // WSLSetupOptions
      {"options from an empty object", options, "{}", kRead,
       "WSLSetupOptions(installLanguageSupportPackages: true)"},
      {"options with false", options, R"({"install_language_support_packages":false})", kRead,
       "WSLSetupOptions(installLanguageSupportPackages: false)"},
      {"options with a text for the truth value", options, R"({"install_language_support_packages":"no"})",
       kTypeError,
       R"(WSLSetupOptions: member "install_language_support_packages" must be a boolean, but it is a string)"},
  };
}

TEST(RecordReadingTest, FollowsTheRequiredDefaultAndAbsentRules) {
  for (const auto& c : readCases()) {
    SCOPED_TRACE(c.name);
    // Parsed outside the try blocks, so a typing mistake in a row's JSON is not taken for the
    // error the row expects.
    const json input = json::parse(c.input);
    switch (c.outcome) {
      case Outcome::kRead:
        EXPECT_EQ(c.read(input), c.expected);
        break;
      case Outcome::kTypeError:
        try {
          c.read(input);
          // Records the failure without leaving the test, so the remaining rows are still run.
          ADD_FAILURE() << "read without error";
        } catch (const JsonTypeError& e) {
          EXPECT_EQ(e.what(), c.expected);
        }
        break;
      case Outcome::kArgumentError:
        try {
          // The two errors are caught apart, so a type error in a row that expects an argument
          // error is reported as the wrong kind together with its message.
          c.read(input);
          ADD_FAILURE() << "read without error";
        } catch (const JsonTypeError& e) {
          ADD_FAILURE() << "type error instead of an argument error: " << e.what();
        } catch (const engine::ArgumentError& e) {
          EXPECT_EQ(e.what(), c.expected);
        }
        break;
    }
  }
}

TEST(RecordReadingTest, OrderedJsonReadsAlike) {
  // The members stand in the opposite order to the one toJson writes, and they are still found by
  // name.
  const auto input = nlohmann::ordered_json::parse(R"({"automount_options":"x","automount_root":"/w/"})");
  EXPECT_EQ(WSLConfigurationBase::fromJson(input),
            WSLConfigurationBase({.automountRoot = "/w/", .automountOptions = "x"}));
  // The check that the input is an object holds for this JSON type as well.
  EXPECT_THROW(WSLSetupOptions::fromJson(nlohmann::ordered_json::array()), JsonTypeError);
}

TEST(RecordReadingTest, TypeErrorsDoNotRevealTheValue) {
  try {
    // The password hash sits inside a list, so the member has the wrong type. The message may tell
    // the member and the type found but must not quote the content, because errors tend to end up
    // in logs.
    IdentityData::fromJson(json::parse(R"({"crypted_password":["$6$secret"]})"));
    FAIL() << "no error";
  } catch (const JsonTypeError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
  }
}

// --- Writing ----------------------------------------------------------------------------------

TEST(RecordWritingTest, WritesEveryMemberInWireOrderCompactly) {
  // Empty members are written, not left out. The order shown is not alphabetical, and a plain
  // nlohmann::json object sorts its keys, so toJson has to return a type that keeps the order of
  // insertion.
  EXPECT_EQ(IdentityData().toJson().dump(),
            R"({"realname":"","username":"","crypted_password":"","hostname":""})");
  EXPECT_EQ(IdentityData({.realname = "Zoë Ångström \"Z\"", .username = "zoe"}).toJson().dump(),
            R"({"realname":"Zoë Ångström \"Z\"","username":"zoe","crypted_password":"","hostname":""})");
  // Members that still have their default are written too, so the reader of the text need not know
  // the defaults.
  EXPECT_EQ(WSLConfigurationBase().toJson().dump(),
            R"({"automount_root":"/mnt/","automount_options":"","network_generatehosts":true,)"
            R"("network_generateresolvconf":true})");
  EXPECT_EQ(WSLConfigurationAdvanced({.interopEnabled = false}).toJson().dump(),
            R"({"automount_enabled":true,"automount_mountfstab":true,"interop_enabled":false,)"
            R"("interop_appendwindowspath":true,"systemd_enabled":false})");
  EXPECT_EQ(WSLSetupOptions({.installLanguageSupportPackages = false}).toJson().dump(),
            R"({"install_language_support_packages":false})");
  // Unset optional members appear as null, not as missing keys; the reading rows above show that
  // both forms read alike.
  EXPECT_EQ(
      waitingStatus().toJson().dump(),
      R"({"state":"WAITING","confirming_tty":"/dev/tty1","error":null,"cloud_init_ok":null,)"
      R"("interactive":null,"echo_syslog_id":"echo.1","log_syslog_id":"log.1","event_syslog_id":"event.1"})");
  // The nested report is written as an object in its place between confirming_tty and
  // cloud_init_ok, with its own members in their own order.
  EXPECT_EQ(ApplicationStatus({.state = ApplicationState::LATE_COMMANDS,
                               .confirmingTty = "",
                               .error = kReport,
                               .cloudInitOk = true,
                               .interactive = false,
                               .echoSyslogId = "e",
                               .logSyslogId = "l",
                               .eventSyslogId = "v"})
                .toJson()
                .dump(),
            R"({"state":"LATE_COMMANDS","confirming_tty":"","error":{"state":"ERROR_LOADING",)"
            R"("base":"/var/crash/1.crash","kind":"INSTALL_FAIL","seen":false,"oops_id":"oops-42"},)"
            R"("cloud_init_ok":true,"interactive":false,"echo_syslog_id":"e","log_syslog_id":"l",)"
            R"("event_syslog_id":"v"})");
  // An empty base stays an empty text, while the unset oops_id becomes null: the two are kept
  // apart on the wire.
  EXPECT_EQ(
      ErrorReportRef({.state = ErrorReportState::DONE, .base = "", .kind = ErrorReportKind::UI, .seen = true})
          .toJson()
          .dump(),
      R"({"state":"DONE","base":"","kind":"UI","seen":true,"oops_id":null})");
}

// Goes through the dumped text instead of handing the JSON object over directly, so escaping and
// parsing are part of the trip. Both JSON types must lead back to an equal record, and a failure
// shows the text.
template <typename Record>
void expectRoundTrip(const Record& record) {
  const std::string text = record.toJson().dump();
  EXPECT_EQ(Record::fromJson(json::parse(text)), record) << text;
  EXPECT_EQ(Record::fromJson(nlohmann::ordered_json::parse(text)), record) << text;
}

TEST(RecordWritingTest, ReadingWhatWasWrittenGivesAnEqualRecord) {
  expectRoundTrip(waitingStatus());
  // The counterpart of the line above: here the optional members are set, there they are absent.
  expectRoundTrip(ApplicationStatus({.state = ApplicationState::ERROR,
                                     .confirmingTty = "tty",
                                     .error = kReport,
                                     .cloudInitOk = false,
                                     .interactive = true,
                                     .echoSyslogId = "ü",
                                     .logSyslogId = "l",
                                     .eventSyslogId = "v"}));
  expectRoundTrip(kReport);
  // The password has to survive this trip in full; it is hidden in the text form alone.
  expectRoundTrip(IdentityData({.realname = "Παναγιώτης", .username = "p", .cryptedPassword = "$6$s$h"}));
  // An empty root must come back empty. Treating it like a missing member would turn it into
  // /mnt/.
  expectRoundTrip(WSLConfigurationBase({.automountRoot = "", .networkGenerateresolvconf = false}));
  // Both values differ from their defaults, so a member lost on the way would come back as the
  // default and break the equality.
  expectRoundTrip(WSLConfigurationAdvanced({.automountMountfstab = false, .systemdEnabled = true}));
  expectRoundTrip(WSLSetupOptions({.installLanguageSupportPackages = false}));
}

// --- Text forms -------------------------------------------------------------------------------

TEST(TextFormTest, ListsFieldsInOrderWithNestedRecordsAndEnumerations) {
  // Texts are printed without quotes and unset members as null, so this form is meant for people
  // and cannot be read back.
  EXPECT_EQ(waitingStatus().toString(),
            "ApplicationStatus(state: ApplicationState.WAITING, confirmingTty: /dev/tty1, error: null, "
            "cloudInitOk: null, interactive: null, echoSyslogId: echo.1, logSyslogId: log.1, "
            "eventSyslogId: event.1)");
  EXPECT_EQ(kReport.toString(),
            "ErrorReportRef(state: ErrorReportState.ERROR_LOADING, base: /var/crash/1.crash, "
            "kind: ErrorReportKind.INSTALL_FAIL, seen: false, oopsId: oops-42)");
  std::ostringstream out;
  // Streaming a record or an enumerator gives the same text as toString.
  out << WSLSetupOptions() << " " << ApplicationState::UU_CANCELLING;
  EXPECT_EQ(out.str(),
            "WSLSetupOptions(installLanguageSupportPackages: true) ApplicationState.UU_CANCELLING");
}

TEST(TextFormTest, IdentityHidesTheCryptedPassword) {
  const IdentityData identity({.realname = "Ann", .username = "ann", .cryptedPassword = "$6$abc$def"});
  EXPECT_EQ(identity.toString(),
            "IdentityData(realname: Ann, username: ann, cryptedPassword: <hidden>, hostname: )");
  // Streaming is a second way into a log, so it is checked separately for the start of the hash.
  std::ostringstream out;
  out << identity;
  EXPECT_EQ(out.str().find("$6$"), std::string::npos);
}

// --- Equality, hash, copyWith -----------------------------------------------------------------

TEST(RecordEqualityTest, EqualFieldsMeanEqualRecordsAndHashes) {
  // The two are built separately from the same values, so equality has to come from comparing
  // fields.
  const WSLConfigurationBase a({.automountRoot = "/win/", .automountOptions = "metadata"});
  const WSLConfigurationBase b({.automountRoot = "/win/", .automountOptions = "metadata"});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<WSLConfigurationBase>{}(a), std::hash<WSLConfigurationBase>{}(b));
  const WSLConfigurationBase other({.automountRoot = "/win/", .automountOptions = "uid=1000"});
  EXPECT_NE(a, other);
  // Different records may share a hash in general, but for these fixed values a difference shows
  // that automountOptions takes part in it.
  EXPECT_NE(std::hash<WSLConfigurationBase>{}(a), std::hash<WSLConfigurationBase>{}(other));

  // Builds statuses that differ solely in the oopsId of the nested report, so the comparisons
  // below succeed only if equality goes down into the nested record.
  const auto withError = [](std::optional<std::string> oopsId) {
    return ApplicationStatus({.state = ApplicationState::ERROR,
                              .confirmingTty = "",
                              .error = ErrorReportRef({.state = ErrorReportState::DONE,
                                                       .base = "b",
                                                       .kind = ErrorReportKind::UI,
                                                       .seen = false,
                                                       .oopsId = std::move(oopsId)}),
                              .echoSyslogId = "",
                              .logSyslogId = "",
                              .eventSyslogId = ""});
  };
  EXPECT_EQ(withError("x"), withError("x"));
  // Hashing has to cope with unset members at both levels: cloudInitOk and interactive in the
  // status and oopsId in the report.
  EXPECT_EQ(std::hash<ApplicationStatus>{}(withError(std::nullopt)),
            std::hash<ApplicationStatus>{}(withError(std::nullopt)));
  EXPECT_NE(withError("x"), withError(std::nullopt));  // absent differs from present
  // An empty id is a value, and must not be confused with no id.
  EXPECT_NE(withError(""), withError(std::nullopt));

  // Distinct values spread over the hash: a constant hash would collapse this set.
  std::unordered_set<std::size_t> hashes;
  // Three flags with two values each give 2 * 2 * 2 = 8 records.
  for (bool a1 : {false, true})
    for (bool a2 : {false, true})
      for (bool a3 : {false, true})
        hashes.insert(std::hash<WSLConfigurationAdvanced>{}(
            WSLConfigurationAdvanced({.automountEnabled = a1, .interopEnabled = a2, .systemdEnabled = a3})));
  // All eight hashes must differ, so a single collision, for instance from a flag left out of the
  // hash, fails the test.
  EXPECT_EQ(hashes.size(), 8u);
  // Swapped fields are not the same value.
  EXPECT_NE(IdentityData({.realname = "a", .username = "b"}),
            IdentityData({.realname = "b", .username = "a"}));
  // Equal sets of values in different fields need a hash that depends on position. Combining the
  // field hashes with a plain xor would give the same result for a, b and for b, a.
  EXPECT_NE(std::hash<IdentityData>{}(IdentityData({.realname = "a", .username = "b"})),
            std::hash<IdentityData>{}(IdentityData({.realname = "b", .username = "a"})));
}

TEST(CopyWithTest, ChangesOnlyTheNamedFields) {
  // The four values are the opposite of, or at least different from, the defaults /mnt/, empty,
  // true and true. A copy that fell back to a default for a field not named would therefore be
  // caught.
  const WSLConfigurationBase base({.automountRoot = "/win/",
                                   .automountOptions = "metadata",
                                   .networkGeneratehosts = false,
                                   .networkGenerateresolvconf = false});
  // Empty braces name no field, which gives an equal copy and not a record of defaults.
  EXPECT_EQ(base.copyWith({}), base);
  // The new values happen to be the defaults, an empty text and true. They must still replace the
  // old ones, so copyWith has to tell a field that was given from one that was not, whatever its
  // value.
  EXPECT_EQ(base.copyWith({.automountOptions = "", .networkGenerateresolvconf = true}),
            WSLConfigurationBase({.automountRoot = "/win/",
                                  .automountOptions = "",
                                  .networkGeneratehosts = false,
                                  .networkGenerateresolvconf = true}));
  EXPECT_EQ(base.automountOptions(), "metadata");  // the original is untouched

  // Again the reverse of the defaults, which are true for the first four flags and false for
  // systemdEnabled.
  const WSLConfigurationAdvanced advanced({.automountEnabled = false,
                                           .automountMountfstab = false,
                                           .interopEnabled = false,
                                           .interopAppendwindowspath = false,
                                           .systemdEnabled = true});
  EXPECT_EQ(advanced.copyWith({}), advanced);
  // One flag is switched on and one off, so an explicit false has to count as given just as much
  // as true.
  EXPECT_EQ(advanced.copyWith({.interopEnabled = true, .systemdEnabled = false}),
            WSLConfigurationAdvanced({.automountEnabled = false,
                                      .automountMountfstab = false,
                                      .interopEnabled = true,
                                      .interopAppendwindowspath = false,
                                      .systemdEnabled = false}));
}

TEST(ExcerptTest, CutsAtACharacterBoundaryAndMarksTheCut) {
  const std::string mark(kExcerptMark);
  // The limit of 4 counts characters, not bytes: four é take eight bytes and stay whole. A text of
  // exactly four characters gets no mark, one of five does. In the last row the emoji is a single
  // character of four bytes, so the part kept is a, b, the emoji and c, seven bytes in all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"abc", "abc"},
      {"abcd", "abcd"},
      {"abcde", "abcd" + mark},
      {"\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9" + mark},
      {"ab\U0001F600cd!", "ab\U0001F600c" + mark},
  };
  for (const auto& [text, cut] : cases) EXPECT_EQ(excerpt(text, 4), cut) << text;
  // Without a second argument the limit is kExcerptCharacters. The mark is added on top of it, so
  // the result is longer than the limit by the mark.
  EXPECT_EQ(excerpt(std::string(100000, 'a')), std::string(kExcerptCharacters, 'a') + mark);
}

TEST(EnumerationsTest, AnUnknownNameIsQuotedOnlyByItsStart) {
  try {
    // A name this long could arrive in a broken server reply. The message keeps the first
    // kExcerptCharacters of it and the mark between the backquotes, so its length stays bounded.
    enumFromName<ApplicationState>(std::string(100000, 'X'));
    ADD_FAILURE() << "no error";
  } catch (const engine::ArgumentError& error) {
    // The list after the excerpt is not shortened, since its length depends on the enumeration and
    // not on the input.
    EXPECT_EQ(std::string(error.what()), "`" + std::string(kExcerptCharacters, 'X') + std::string(kExcerptMark) +
                                             "` is not one of the supported values: " +
                                             supportedValues<ApplicationState>());
  }
}

}  // namespace
}  // namespace pendrel_client
