// PendrelClient against a real HTTP server on a loopback port.
#include "client/client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gio_async.h"
#include "fake_server.h"
#include "support/main_loop.h"
#include "test_support.h"

namespace pendrel_client {
namespace {

using testing_support::await;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::LogCapture;
using testing_support::UncaughtErrors;
using Call = std::function<engine::Future<std::string>(PendrelClient&)>;

constexpr char kJson[] = "application/json";

// Joins the four fields with bars so that a whole record compares as one text, such as
// "Ann|ann|$6$s$h|h". The crypted password appears unmasked.
std::string describeIdentity(const IdentityData& identity) {
  return identity.realname() + "|" + identity.username() + "|" + identity.cryptedPassword() + "|" +
         identity.hostname();
}

// Builds a check that passes for E and for types derived from it and reports anything else by its
// type name and message. E appears in no parameter, so a caller must name it. The pointer must not
// be null, since rethrowing a null one is undefined; the tests assert on it first.
template <class E>
std::function<void(const std::exception_ptr&)> isA() {
  return [](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const E&) {
    } catch (...) {
      ADD_FAILURE() << "unexpected " << engine::describe(error).typeName << ": "
                    << engine::describe(error).message;
    }
  };
}

// An answer that points elsewhere; the fake server has nothing scripted there.
FakeReply redirect(unsigned status, std::string body) {
  FakeReply reply = FakeReply::text(std::move(body), status);
  // A client that followed this would leave a trace at the server, which is why the redirect tests
  // count the recorded requests or look at the last target.
  reply.headers = {{"Location", "/elsewhere"}};
  return reply;
}

// The error of a future that must fail.
std::exception_ptr failureOf(const engine::Future<std::string>& future) {
  testing_support::runUntil([&] { return future.isCompleted(); });
  // A timeout comes back as an error of a type that these tests' checks do not ask for, so it
  // fails with its own message. Null is kept for a future that completed without an error, which
  // the callers report as "the call succeeded".
  if (!future.isCompleted()) return std::make_exception_ptr(std::runtime_error("timed out"));
  if (!future.hasError()) return nullptr;
  return future.errorPtr();
}

// The tests script an answer on the server first, then start a call, and then compare what the
// call gave with what the server recorded.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override { client.open(server.endpoint()); }
  // Fails a test whose own expectations held while an error went astray outside the futures it
  // awaited.
  void TearDown() override { EXPECT_TRUE(uncaught.errors().empty()); }

  std::string authority() const { return "127.0.0.1:" + std::to_string(server.port()); }

  // Members are destroyed in reverse order: the client goes first, then the server it talks to,
  // and the collector last, so it outlives both.
  UncaughtErrors uncaught;
  FakeServer server;
  PendrelClient client;
};

TEST(EndpointTest, AuthorityAndTextForm) {
  const auto local = Endpoint::localhost(49152);
  EXPECT_EQ(local.authority(), "127.0.0.1:49152");
  EXPECT_EQ(local.toString(), "Endpoint(127.0.0.1 , port: 49152)");
  const auto socket = Endpoint::unixSocket("/run/pendrel.sock");
  EXPECT_EQ(socket.authority(), "localhost");
  EXPECT_EQ(socket.toString(), "Endpoint(/run/pendrel.sock )");
  // Ports run from 0 to 65535, so these two values lie one step outside either end; both are
  // refused when the endpoint is made, before a client sees them.
  EXPECT_THROW(Endpoint::localhost(65536), engine::ArgumentError);
  EXPECT_THROW(Endpoint::localhost(-1), engine::ArgumentError);
}

// Coroutines here never put a braced temporary inside a co_await expression: GCC 12 mishandles
// its lifetime.
TEST_F(ClientTest, EveryOperationOnTheWire) {
  // A row holds a call, the scripted answer, what the request must look like at the server and
  // what the call must produce. The operations return different types, so each call turns its
  // result into text, or into "done" where there is none, and one loop can compare them all.
  struct Case {
    std::string name;
    Call call;
    FakeReply reply;
    std::string method;
    std::string target;
    std::string body;
    std::string result;
    // Set for the user-name check, which sends Host "localhost" even over TCP, where the other
    // operations send the address and port.
    bool hostLocalhost = false;
  };
  // Two of the four fields are set and two keep their defaults. The expected body lists all four,
  // with "/mnt/" and true for the unset ones, which shows that a record is written whole and not
  // as a difference from the defaults.
  const WSLConfigurationBase base(
      {.automountOptions = "metadata,uid=1000", .networkGenerateresolvconf = false});
  const WSLConfigurationAdvanced advanced({.interopAppendwindowspath = false, .systemdEnabled = true});
  const std::vector<Case> cases = {
      {"locale",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto answered = c.locale();
         co_return co_await answered;
       },
       FakeReply::text("\"en_US.UTF-8\""), "GET", "/locale", "", "en_US.UTF-8"},
      {"setLocale",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto done = c.setLocale("fr_FR.UTF-8");
         co_await done;
         co_return "done";
       },
       FakeReply::text("\"fr_FR.UTF-8\""), "POST", "/locale", "\"fr_FR.UTF-8\"", "done"},
      {"identity",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto answered = c.identity();
         co_return describeIdentity(co_await answered);
       },
       FakeReply::json(
           {{"realname", "Ann"}, {"username", "ann"}, {"crypted_password", "$6$s$h"}, {"hostname", "h"}}),
       "GET", "/identity", "", "Ann|ann|$6$s$h|h"},
      {"setIdentity, non-ASCII written as itself",
       [](PendrelClient& c) -> engine::Future<std::string> {
         // The body sent to the server carries the crypted password in full; hiding it is a matter
         // for exception texts and log lines, which TheCryptedPasswordNeverReachesTheLog checks.
         const IdentityData identity({.realname = "Zoë Ünal \"Z\"",
                                      .username = "zoe",
                                      .cryptedPassword = "$6$salt$hash",
                                      .hostname = "box"});
         auto done = c.setIdentity(identity);
         co_await done;
         co_return "done";
       },
       FakeReply::text("{}"), "POST", "/identity",
       R"({"realname":"Zoë Ünal \"Z\"","username":"zoe","crypted_password":"$6$salt$hash","hostname":"box"})",
       "done"},
      {"validateUsername, a blank as +",
       [](PendrelClient& c) -> engine::Future<std::string> {
         // The name is first written as a JSON string, quotes included, and then encoded as a form
         // value, so the blank becomes + and each quote %22: %22ann+lee%22.
         auto answered = c.validateUsername("ann lee");
         co_return toString(co_await answered);
       },
       FakeReply::text("\"TOO_LONG\""), "GET", "/identity/validate_username?username=%22ann+lee%22", "",
       "UsernameValidation.TOO_LONG", true},
      {"validateUsername, unquoted answer",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto answered = c.validateUsername("ann");
         co_return toString(co_await answered);
       },
       FakeReply::text("OK"), "GET", "/identity/validate_username?username=%22ann%22", "",
       "UsernameValidation.OK", true},
      {"variant",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto answered = c.variant();
         co_return toString(co_await answered);
       },
       FakeReply::text("\"wsl_configuration\""), "GET", "/meta/client_variant", "",
       "Variant.WSL_CONFIGURATION"},
      {"wslConfigurationBase",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto answered = c.wslConfigurationBase();
         // The answer names two fields and one unknown member. The unknown one is ignored and the
         // missing fields take their defaults, so the expected text is that of a record built with
         // the same two values.
         co_return (co_await answered).toString();
       },
       FakeReply::text(R"({"automount_root":"/win/","network_generatehosts":false,"unknown":1})"), "GET",
       "/wslconfbase", "",
       WSLConfigurationBase({.automountRoot = "/win/", .networkGeneratehosts = false}).toString()},
      {"setWslConfigurationBase",
       [base](PendrelClient& c) -> engine::Future<std::string> {
         // A coroutine lambda reads base through the closure object, not from its own frame, so
         // the closure must outlive the whole call and not just its start.
         auto done = c.setWslConfigurationBase(base);
         co_await done;
         co_return "done";
       },
       FakeReply::text("{}"), "POST", "/wslconfbase",
       R"({"automount_root":"/mnt/","automount_options":"metadata,uid=1000","network_generatehosts":true,"network_generateresolvconf":false})",
       "done"},
      {"wslConfigurationAdvanced",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto answered = c.wslConfigurationAdvanced();
         co_return (co_await answered).toString();
       },
       FakeReply::text(R"({"systemd_enabled":true})"), "GET", "/wslconfadvanced", "",
       WSLConfigurationAdvanced({.systemdEnabled = true}).toString()},
      {"setWslConfigurationAdvanced",
       [advanced](PendrelClient& c) -> engine::Future<std::string> {
         auto done = c.setWslConfigurationAdvanced(advanced);
         co_await done;
         co_return "done";
       },
       FakeReply::text("{}"), "POST", "/wslconfadvanced",
       R"({"automount_enabled":true,"automount_mountfstab":true,"interop_enabled":true,"interop_appendwindowspath":false,"systemd_enabled":true})",
       "done"},
      {"wslSetupOptions",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto answered = c.wslSetupOptions();
         co_return (co_await answered).toString();
       },
       FakeReply::text(R"({"install_language_support_packages":false})"), "GET", "/wslsetupoptions", "",
       WSLSetupOptions({.installLanguageSupportPackages = false}).toString()},
      {"setWslSetupOptions",
       [](PendrelClient& c) -> engine::Future<std::string> {
         const WSLSetupOptions options({.installLanguageSupportPackages = false});
         auto done = c.setWslSetupOptions(options);
         co_await done;
         co_return "done";
       },
       FakeReply::text("{}"), "POST", "/wslsetupoptions", R"({"install_language_support_packages":false})",
       "done"},
      {"reboot",
       [](PendrelClient& c) -> engine::Future<std::string> {
         auto done = c.reboot();
         co_await done;
         co_return "done";
       },
       FakeReply::text(""), "POST", "/shutdown?mode=%22REBOOT%22&immediate=false", "", "done"},
  };
  // The captures of the lambdas above live in this table, which outlives every call.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.enqueue(c.reply);
    const auto before = server.requests().size();
    EXPECT_EQ(await(c.call(client)), c.result);
    ASSERT_EQ(server.requests().size(), before + 1);
    const auto& request = server.requests().back();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target(), c.target);
    EXPECT_EQ(request.host, c.hostLocalhost ? "localhost" : authority());
    EXPECT_EQ(request.contentType, kJson);
    EXPECT_EQ(request.body, c.body);
  }
}

// Checks both the type of the error and that one request was made. The body is decoded as UTF-8
// before the status counts, and a success code other than 200 is not enough: 201 and 204 raise
// PendrelException just as 500 does.
TEST_F(ClientTest, FailedAnswers) {
  const auto pendrel = [](int status, std::string text, std::string what) {
    return [=](const std::exception_ptr& error) {
      try {
        std::rethrow_exception(error);
      } catch (const PendrelException& e) {
        EXPECT_EQ(e.statusCode(), status);
        EXPECT_EQ(e.responseText(), text);
        // The text is the label, the status, a line feed and the body. The line feed stays when
        // the body is empty, as the 204 row shows.
        EXPECT_EQ(e.toString(), what);
      } catch (...) {
        ADD_FAILURE() << "not a PendrelException: " << engine::describe(error).message;
      }
    };
  };
  const Call setLocale = [](PendrelClient& c) -> engine::Future<std::string> {
    auto done = c.setLocale("xx");
    co_await done;
    co_return "";
  };
  const Call locale = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.locale();
    co_return co_await answered;
  };
  const Call identity = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.identity();
    co_return describeIdentity(co_await answered);
  };
  const Call base = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.wslConfigurationBase();
    co_return (co_await answered).toString();
  };
  const Call advanced = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.wslConfigurationAdvanced();
    co_return (co_await answered).toString();
  };
  const Call validate = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.validateUsername("ann");
    co_return toString(co_await answered);
  };
  const Call variant = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.variant();
    co_return toString(co_await answered);
  };
  struct Case {
    std::string name;
    Call call;
    FakeReply reply;
    std::function<void(const std::exception_ptr&)> check;
  };
  // In the second UTF-8 row the byte C3 opens a two-byte character and "(" cannot continue it, so
  // the body is invalid and the 500 is not reported. The label need not be the method's name:
  // wslConfigurationBase() is reported as wslconfbase().
  const std::vector<Case> cases = {
      {"204 with an empty body", setLocale, FakeReply::text("", 204),
       pendrel(204, "", "setLocale(\"xx\") returned error 204\n")},
      {"500 to a post", setLocale, FakeReply::text("boom", 500),
       pendrel(500, "boom", "setLocale(\"xx\") returned error 500\nboom")},
      {"500 to a get", identity, FakeReply::text("{}", 500),
       pendrel(500, "{}", "identity() returned error 500\n{}")},
      {"another 2xx code", base, FakeReply::text("{}", 201),
       pendrel(201, "{}", "wslconfbase() returned error 201\n{}")},
      {"invalid UTF-8 with 200", locale, FakeReply::text("\"\xff\xfe\""), isA<FormatError>()},
      {"invalid UTF-8 with 500: read before the status", setLocale, FakeReply::text("\xc3(", 500),
       isA<FormatError>()},
      {"not JSON", identity, FakeReply::text("{\"realname\":"), isA<FormatError>()},
      {"a JSON list", base, FakeReply::text("[]"), isA<JsonTypeError>()},
      {"a member of the wrong type", advanced, FakeReply::text(R"({"systemd_enabled":"yes"})"),
       isA<JsonTypeError>()},
      {"an unknown user name check (case matters)", validate, FakeReply::text("\"ok\""),
       isA<engine::ArgumentError>()},
      {"a variant in upper case", variant, FakeReply::text("\"WSL_SETUP\""), isA<engine::StateError>()},
      // A redirect is an answer like any other, not a request to follow.
      {"a redirect to a get", locale, redirect(302, "\"en_US.UTF-8\""),
       pendrel(302, "\"en_US.UTF-8\"", "locale() returned error 302\n\"en_US.UTF-8\"")},
      {"a redirect to a post", setLocale, redirect(303, ""),
       pendrel(303, "", "setLocale(\"xx\") returned error 303\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.enqueue(c.reply);
    const auto before = server.requests().size();
    const auto error = failureOf(c.call(client));
    ASSERT_TRUE(error) << "the call succeeded";
    c.check(error);
    // One request in each row: a redirect is not followed and a 500 is not tried again.
    EXPECT_EQ(server.requests().size(), before + 1);
  }
}

// What the pages send today travels byte for byte as before; what needs escaping gets JSON's
// escapes, in the body and (percent-encoded) in the query.
TEST_F(ClientTest, TextsTravelAsJsonStrings) {
  // One text goes through both encodings: as a JSON string in the body of a post, and as the same
  // JSON string percent-encoded in a query. The double quote shows the two layers: a"b becomes
  // "a\"b" in the body and %22a%5C%22b%22 in the query, where %5C is the added backslash.
  struct Case {
    std::string name;
    std::string text;
    std::string json;   // the body of setLocale
    std::string query;  // the user-name check's
  };
  // The control characters need an explicit length of 9, since a literal given by itself would end
  // at the NUL. The literal is split after \x01 because a hex escape takes in all hex digits that
  // follow, and the next letter, d, is one.
  const std::vector<Case> cases = {
      {"a locale", "de_DE.UTF-8", R"("de_DE.UTF-8")", "username=%22de_DE.UTF-8%22"},
      {"a blank", "ann lee", R"("ann lee")", "username=%22ann+lee%22"},
      {"a double quote", "a\"b", R"("a\"b")", "username=%22a%5C%22b%22"},
      {"a backslash", "a\\b", R"("a\\b")", "username=%22a%5C%5Cb%22"},
      {"control characters", std::string("a\nb\tc\x01" "d\0e", 9), R"("a\nb\tc\u0001d\u0000e")",
       "username=%22a%5Cnb%5Ctc%5Cu0001d%5Cu0000e%22"},
      {"non-ASCII as itself", "Zoë", "\"Zoë\"", "username=%22Zo%C3%AB%22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.enqueue(FakeReply::text("null"));
    await(client.setLocale(c.text));
    EXPECT_EQ(server.requests().back().body, c.json);
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body), c.text) << "the server reads it back";

    server.enqueue(FakeReply::text("\"INVALID_CHARS\""));
    EXPECT_EQ(await(client.validateUsername(c.text)), UsernameValidation::INVALID_CHARS);
    EXPECT_EQ(server.requests().back().query, c.query);
  }

  // The exception names the locale as it was sent.
  server.enqueue(FakeReply::text("no", 500));
  try {
    await(client.setLocale("a\"b"));
    ADD_FAILURE() << "no error";
  } catch (const PendrelException& error) {
    EXPECT_EQ(error.label(), R"(setLocale("a\"b"))");
  }

  // A text that is not UTF-8 has no JSON form: a clear error, and nothing is sent.
  const std::string broken = "ann\xff\xfe";
  const auto before = server.requests().size();
  // A text from the caller that cannot be encoded is an ArgumentError; undecodable bytes from the
  // server give a FormatError.
  EXPECT_THROW(await(client.setLocale(broken)), engine::ArgumentError);
  EXPECT_THROW(await(client.validateUsername(broken)), engine::ArgumentError);
  const IdentityData identity({.realname = broken, .username = "ann", .cryptedPassword = "$6$s$h"});
  EXPECT_THROW(await(client.setIdentity(identity)), engine::ArgumentError);
  const WSLConfigurationBase base({.automountOptions = broken});
  EXPECT_THROW(await(client.setWslConfigurationBase(base)), engine::ArgumentError);
  EXPECT_EQ(server.requests().size(), before);
}

// A text answer that parses as a JSON string gives its decoded value. Anything else is taken as it
// stands with its double quotes removed, so the answer "en"_US" gives en_US and a lone opening
// quote does not spoil a name. Locale, user-name check and variant all follow this rule.
TEST_F(ClientTest, TextAnswersAreJsonStringsWhereTheyAreJson) {
  const Call locale = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.locale();
    co_return co_await answered;
  };
  const Call validate = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.validateUsername("ann");
    co_return toString(co_await answered);
  };
  const Call variant = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.variant();
    co_return toString(co_await answered);
  };
  struct Case {
    std::string name;
    Call call;
    std::string answer;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"locale, a JSON string", locale, R"("en_US.UTF-8")", "en_US.UTF-8"},
      {"locale, escapes decoded", locale, R"("a\"b\\c\u00e9")", "a\"b\\cé"},
      {"locale, white space around it", locale, " \"C\"\n", "C"},
      {"locale, bare", locale, "C.UTF-8", "C.UTF-8"},
      {"locale, not JSON: every quote removed", locale, "\"en\"_US\"", "en_US"},
      {"user name check, a JSON string", validate, R"("TOO_LONG")", "UsernameValidation.TOO_LONG"},
      {"user name check, an escape", validate, R"("\u004FK")", "UsernameValidation.OK"},
      {"user name check, bare", validate, "OK", "UsernameValidation.OK"},
      {"user name check, one quote", validate, "\"SYSTEM_RESERVED", "UsernameValidation.SYSTEM_RESERVED"},
      {"variant, a JSON string", variant, R"("wsl_setup")", "Variant.WSL_SETUP"},
      {"variant, an escape", variant, R"("wsl\u005fconfiguration")", "Variant.WSL_CONFIGURATION"},
      {"variant, bare", variant, "desktop", "Variant.DESKTOP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.enqueue(FakeReply::text(c.answer));
    EXPECT_EQ(await(c.call(client)), c.result);
  }
}

TEST(ClientUnixSocketTest, ConnectionsGoToTheSocketWithHostLocalhost) {
  const std::string path =
      ::testing::TempDir() + "pendrel-client-test-" + std::to_string(::getpid()) + ".sock";
  // Clears what a run that died may have left; a socket cannot be bound to a path that exists.
  std::remove(path.c_str());
  {
    FakeServer server(path);
    server.enqueue(FakeReply::text("\"C\""));
    PendrelClient client;
    client.open(Endpoint::unixSocket(path));
    // The URL names localhost without a port; the socket's path does not appear in it, since it
    // says just where to connect.
    EXPECT_EQ(client.url("locale"), "http://localhost/locale");
    EXPECT_EQ(await(client.locale()), "C");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].host, "localhost");
  }
  std::remove(path.c_str());
}

// Sets the proxy variables for one test and puts the previous values back.
class ProxyEnvironment {
 public:
  // Remembers six variables, points the two HTTP ones at the given proxy and clears the two
  // exemption lists, which could name the loopback address and so keep the proxy out of play for
  // the wrong reason.
  explicit ProxyEnvironment(const std::string& proxy) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      const char* value = g_getenv(name);
      // The value is copied at once, because the pointer from g_getenv may not survive the
      // g_setenv calls below. An unset variable is kept as nullopt and so stays apart from one set
      // to an empty text.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) g_setenv(name, proxy.c_str(), TRUE);
    for (const char* name : {"no_proxy", "NO_PROXY"}) g_unsetenv(name);
  }
  ~ProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        g_setenv(name.c_str(), value->c_str(), TRUE);
      else
        g_unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ClientTest, AProxyNamedByTheEnvironmentIsNotUsed) {
  // Nothing listens on this port, so a client that used the proxy would have its connection
  // refused and the await below would throw.
  const ProxyEnvironment proxy("http://127.0.0.1:" + std::to_string(testing_support::unusedPort()));
  PendrelClient fresh;
  fresh.open(server.endpoint());
  server.enqueue(FakeReply::text("\"C\""));
  EXPECT_EQ(await(fresh.locale()), "C");
  ASSERT_EQ(server.requests().size(), 1u);
  // A plain HTTP request meant for a proxy carries the whole URL as its target; the bare path
  // shows that the server was spoken to directly.
  EXPECT_EQ(server.requests()[0].target(), "/locale");
}

// A lost answer counts as success for reboot(), because a machine that is going down may well hang
// up before it replies. A failure to connect is different: the request never arrived, so the
// caller must hear of it.
TEST_F(ClientTest, RebootAbsorbsAClosedConnectionButNotASocketError) {
  server.enqueue(FakeReply::closed());
  EXPECT_NO_THROW(await(client.reboot()));
  EXPECT_EQ(server.requests().back().path, "/shutdown");

  server.enqueue(FakeReply::text("", 500));
  EXPECT_NO_THROW(await(client.reboot())) << "the answer is not looked at";
  server.enqueue(redirect(303, ""));
  EXPECT_NO_THROW(await(client.reboot()));
  EXPECT_EQ(server.requests().back().target(), "/shutdown?mode=%22REBOOT%22&immediate=false")
      << "a redirect is not followed";

  // A GET whose connection closes without an answer fails with the transport's error (libsoup
  // resends it once when the connection was a kept-alive one, hence a server that always hangs up).
  server.setHandler([](const testing_support::RecordedRequest&) { return FakeReply::closed(); });
  try {
    await(client.locale());
    ADD_FAILURE() << "no error";
  } catch (const engine::GioError& error) {
    // This is the kind of failure that locale() passes on and reboot() absorbs, as the call below
    // shows with the same handler in place.
    EXPECT_TRUE(isProtocolFailure(error)) << error.what();
  }
  EXPECT_NO_THROW(await(client.reboot()));

  PendrelClient nobody;
  nobody.open(Endpoint::localhost(testing_support::unusedPort()));
  // Both calls start while the list is built, before the first is awaited. Their futures must have
  // one common type for the list to compile.
  for (auto future : {nobody.reboot(), nobody.setLocale("C")}) {
    try {
      await(future);
      ADD_FAILURE() << "no error";
    } catch (const engine::GioError& error) {
      EXPECT_TRUE(error.matches(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) << error.what();
    }
  }
}

// Takes one client through its states: not opened, open, closed. Outside the open state calls fail
// with StateError and reach no server. The fixture would not do here, since its SetUp has already
// opened the client.
TEST(ClientLifecycleTest, OpenCloseAndTheirLimits) {
  UncaughtErrors uncaught;
  FakeServer server;
  LogCapture log(ornifel_logger::LogLevel::info);
  PendrelClient client;
  EXPECT_THROW(client.url("locale"), engine::StateError);
  EXPECT_THROW(await(client.locale()), engine::StateError);

  client.open(server.endpoint());
  EXPECT_TRUE(server.requests().empty()) << "open makes no connection";
  // In the query a blank becomes +, the quote %22 and é its two UTF-8 bytes, %C3%A9; the marks ~ -
  // . _ stay while * becomes %2A. An empty value keeps its equals sign, and the parameters keep
  // their order.
  EXPECT_EQ(client.url("a", {{"q", "a b\"é~-._*"}, {"r", ""}}),
            "http://127.0.0.1:" + std::to_string(server.port()) + "/a?q=a+b%22%C3%A9~-._%2A&r=");

  // An exchange under way when the client is closed still finishes.
  server.enqueue(FakeReply::held());
  auto pending = client.locale();
  // The request must have reached the server before close() is called, or the test would not show
  // an exchange under way.
  ASSERT_TRUE(testing_support::runUntil([&] { return server.heldCount() == 1; }));
  await(client.close());
  server.release(FakeReply::text("\"C\""));
  EXPECT_EQ(await(pending), "C");
  EXPECT_THROW(await(client.locale()), engine::StateError);
  EXPECT_EQ(server.requests().size(), 1u);

  const std::string text = "Endpoint(127.0.0.1 , port: " + std::to_string(server.port()) + ")";
  EXPECT_EQ(log.linesStartingWith("INFO pendrel_client: "),
            (std::vector<std::string>{"Opening socket to " + text, "Closing socket to " + text}));
  EXPECT_TRUE(uncaught.errors().empty());
}

TEST_F(ClientTest, DebugLines) {
  const std::string url = "http://" + authority();
  // Answers are cut at 1200 characters in the log. This one is 300 over, so its line ends in dots;
  // the answer of exactly 1200 below is logged whole.
  const std::string longBody(1500, 'a');
  std::string accented;
  // Each é takes two bytes, so the text has 1500 characters in 3000 bytes. The expected line keeps
  // 1200 of them, 2400 bytes, which shows that the cut counts characters and does not split one.
  for (int i = 0; i < 1500; ++i) accented += "é";
  {
    LogCapture log;
    server.enqueue(FakeReply::text("\"C\""));
    await(client.locale());
    server.enqueue(FakeReply::text(longBody));
    await(client.setLocale("xx"));
    server.enqueue(FakeReply::text(accented));
    await(client.setLocale("yy"));
    server.enqueue(FakeReply::text(std::string(1200, 'b')));
    await(client.setLocale("zz"));
    server.enqueue(FakeReply::text("", 500));
    // A refused answer leaves just its POST line in the log; its text goes to the caller in the
    // exception.
    EXPECT_THROW(await(client.setLocale("err")), PendrelException);
    await(client.reboot());

    std::string cutAccented;
    for (int i = 0; i < 1200; ++i) cutAccented += "é";
    EXPECT_EQ(log.linesStartingWith("DEBUG pendrel_client: "),
              (std::vector<std::string>{
                  "GET " + url + "/locale",
                  "==> locale() \"C\"",
                  "POST " + url + "/locale",
                  "==> setLocale(\"xx\") " + longBody.substr(0, 1200) + "...",
                  "POST " + url + "/locale",
                  "==> setLocale(\"yy\") " + cutAccented + "...",
                  "POST " + url + "/locale",
                  "==> setLocale(\"zz\") " + std::string(1200, 'b'),
                  "POST " + url + "/locale",
                  "POST " + url + "/shutdown?mode=%22REBOOT%22&immediate=false",
              }));
  }
  {
    // SetUp logged the opening before this capture began, so at level info the exchange itself
    // must leave nothing.
    LogCapture log(ornifel_logger::LogLevel::info);
    server.enqueue(FakeReply::text("\"C\""));
    await(client.locale());
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(ClientTest, TheCryptedPasswordNeverReachesTheLog) {
  // The loop at the end searches for a piece from the middle of this value, so a hash that was cut
  // or copied in part would be found too.
  const std::string hash = "$6$fWrsJ5Wh$7Cs0eeT/secret";
  const IdentityData identity(
      {.realname = "Ann Lee", .username = "ann", .cryptedPassword = hash, .hostname = "box"});
  LogCapture log;

  // A refusal that echoes the record: the exception's text keeps the other values.
  server.setHandler(
      [](const testing_support::RecordedRequest& request) { return FakeReply::text(request.body, 500); });
  try {
    await(client.setIdentity(identity));
    ADD_FAILURE() << "no error";
  } catch (const PendrelException& error) {
    // The label leaves the member out altogether, while the echoed body keeps it with a hidden
    // value.
    EXPECT_EQ(error.label(), R"(setIdentity({"realname":"Ann Lee","username":"ann","hostname":"box"}))");
    EXPECT_NE(error.responseText().find(hash), std::string::npos) << "the caller still gets the whole body";
    const std::string text = error.what();
    EXPECT_EQ(text.find(hash), std::string::npos) << text;
    for (const char* value : {"Ann Lee", "ann", "box", R"("crypted_password":"<hidden>")"})
      EXPECT_NE(text.find(value), std::string::npos) << value;
  }
  std::string stored;
  // The handler stores the last posted body and gives it back to posts and gets alike, so the
  // answers to both contain the hash that must stay out of the log. It holds a reference to a
  // local, so no request may come in after the test body ends.
  server.setHandler([&stored](const testing_support::RecordedRequest& request) {
    if (request.method == "POST") stored = request.body;
    return FakeReply::text(stored);
  });
  await(client.setIdentity(identity));
  EXPECT_EQ(describeIdentity(await(client.identity())), "Ann Lee|ann|" + hash + "|box");

  for (const auto& line : log.lines()) EXPECT_EQ(line.find("7Cs0eeT"), std::string::npos) << line;
  const auto debug = log.linesStartingWith("DEBUG pendrel_client: ==> identity() ");
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0],
            R"({"realname":"Ann Lee","username":"ann","crypted_password":"<hidden>","hostname":"box"})");
}

// The masking has to work on cut and invalid input as well as on whole JSON, and must leave all
// else, spacing included, as it was.
TEST(MaskSecretsTest, OnlyTheValueOfTheMemberIsReplaced) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"crypted_password":"$6$a$b","x":1})", R"({"crypted_password":"<hidden>","x":1})"},
      {R"({ "crypted_password" : "a\"b\\" , "y":2})", R"({ "crypted_password" : "<hidden>" , "y":2})"},
      {R"([{"crypted_password":"a"},{"crypted_password":"b"}])",
       R"([{"crypted_password":"<hidden>"},{"crypted_password":"<hidden>"}])"},
      {R"({"crypted_password":"cut off)", R"({"crypted_password":"<hidden>)"},
      {R"({"crypted_password":""})", R"({"crypted_password":""})"},
      {R"({"crypted_password":null})", R"({"crypted_password":null})"},
      {R"({"realname":"crypted_password"})", R"({"realname":"crypted_password"})"},
      {"not json at all", "not json at all"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(maskSecrets(in), out) << in;
}

TEST_F(ClientTest, ConnectionsAreKeptAliveAndOverlappingRequestsGetTheirOwn) {
  server.setHandler([](const testing_support::RecordedRequest&) { return FakeReply::text("\"C\""); });
  for (int i = 0; i < 4; ++i) await(client.locale());
  for (int i = 0; i < 3; ++i) await(client.setLocale("C"));
  // Seven calls, each awaited before the next, share one connection across gets and posts.
  EXPECT_EQ(server.connectionCount(), 1u);

  // Eight requests held at once can only all reach the server on eight connections.
  PendrelClient fresh;
  FakeServer parallel;
  fresh.open(parallel.endpoint());
  for (int i = 0; i < 8; ++i) parallel.enqueue(FakeReply::held());
  std::vector<engine::Future<std::string>> pending;
  for (int i = 0; i < 8; ++i) pending.push_back(fresh.locale());
  // A lower limit of connections per host, such as libsoup's default of two, would keep the rest
  // waiting in the client, and this wait would run out.
  ASSERT_TRUE(testing_support::runUntil([&] { return parallel.heldCount() == 8; }));
  EXPECT_EQ(parallel.connectionCount(), 8u);
  for (int i = 0; i < 8; ++i) parallel.release(FakeReply::text("\"C" + std::to_string(i) + "\""));
  // The answers may reach the calls in another order than the calls were started in, so the digit
  // is not compared.
  for (auto& future : pending) EXPECT_EQ(await(future).substr(0, 1), "C");
}


// --- Answers from a hostile server -----------------------------------------------------------

namespace hostile {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An error's text stays short whatever the answer was: a prefix and the mark.
void expectShortText(const std::exception_ptr& error) {
  const std::string text = engine::describe(error).message;
  // The failure output is cut as well, so a message that is too long does not flood the test log.
  EXPECT_LT(text.size(), 600u) << text.substr(0, 600);
}

}  // namespace hostile

// There are two kinds of refusal: FormatError when the parser rejects the text, even over a member
// the record would ignore, and JsonTypeError when the text is JSON but a value has the wrong type.
TEST_F(ClientTest, EveryRefusalOfTheParserIsAFormatErrorAndEveryWrongRecordATypeError) {
  const Call identity = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.identity();
    co_return describeIdentity(co_await answered);
  };
  const Call base = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.wslConfigurationBase();
    co_return (co_await answered).toString();
  };
  const Call options = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.wslSetupOptions();
    co_return (co_await answered).toString();
  };
  struct Case {
    std::string name;
    Call call;
    std::string body;
    std::function<void(const std::exception_ptr&)> check;
  };
  // The record's own braces count as a level, so 64 lists in a member make 65 and are refused,
  // while 60 make 61, which passes the parser and fails on the type. 1e400 lies beyond a double's
  // largest value, about 1.8e308, and is refused by the parser; the integer of 30 digits still
  // fits a double's range and gets as far as the type check.
  const std::vector<Case> cases = {
      {"100,000 deep as the record", base, hostile::nested(100000), isA<FormatError>()},
      {"100,000 deep in a member", identity, "{\"realname\":" + hostile::nested(100000) + "}",
       isA<FormatError>()},
      {"65 deep in a member the record ignores", options,
       "{\"install_language_support_packages\":true,\"x\":" + hostile::nested(64) + "}", isA<FormatError>()},
      {"a number out of range in a member the record ignores", identity, R"({"realname":"a","x":1e400})",
       isA<FormatError>()},
      {"a negative number out of range", base, R"({"automount_root":-1e400})", isA<FormatError>()},
      {"a number out of range in place of a text", identity, R"({"realname":1e400})", isA<FormatError>()},
      {"a huge integer where a truth value belongs", options,
       R"({"install_language_support_packages":123456789012345678901234567890})", isA<JsonTypeError>()},
      {"a deep list where a text belongs", identity, "{\"realname\":" + hostile::nested(60) + "}",
       isA<JsonTypeError>()},
      {"an unterminated text of 512 KiB", identity, "{\"realname\":\"" + std::string(512 * 1024, 'a'),
       isA<FormatError>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.enqueue(FakeReply::text(c.body));
    const auto error = failureOf(c.call(client));
    ASSERT_TRUE(error) << "the call succeeded";
    c.check(error);
    hostile::expectShortText(error);
  }
  // 64 deep is still JSON: the member is ignored.
  server.enqueue(FakeReply::text("{\"install_language_support_packages\":false,\"x\":" + hostile::nested(63) + "}"));
  EXPECT_EQ(await(options(client)), WSLSetupOptions({.installLanguageSupportPackages = false}).toString());
}

TEST_F(ClientTest, TextAnswersThatAreNoJsonWithinTheLimitsAreReadAsBareTexts) {
  // The deep answer is no JSON string, so each operation reads it as a bare text and refuses it
  // with a message that quotes only its start.
  server.enqueue(FakeReply::text(hostile::nested(100000)));
  const auto validation = failureOf([](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.validateUsername("ann");
    co_return toString(co_await answered);
  }(client));
  ASSERT_TRUE(validation);
  isA<engine::ArgumentError>()(validation);
  hostile::expectShortText(validation);

  // Here the brackets stand inside quotes, so the answer is a valid JSON string of 100,000
  // characters and its depth does not matter. It is refused later, as a name that no variant has.
  server.enqueue(FakeReply::text("\"" + hostile::nested(50000) + "\""));
  const auto variant = failureOf([](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.variant();
    co_return toString(co_await answered);
  }(client));
  ASSERT_TRUE(variant);
  isA<engine::StateError>()(variant);
  hostile::expectShortText(variant);

  server.enqueue(FakeReply::text("[1e400]"));
  // The number is beyond a double, so this is no JSON either; a locale may be any text and comes
  // back unchanged.
  EXPECT_EQ(await(client.locale()), "[1e400]");
}

TEST_F(ClientTest, NoMessageQuotesAnAnswerWhole) {
  const std::string big(300 * 1024, 'x');
  server.enqueue(FakeReply::text(big, 500));
  try {
    await(client.setLocale("C"));
    ADD_FAILURE() << "no error";
  } catch (const PendrelException& error) {
    EXPECT_EQ(error.responseText(), big) << "the caller still has the whole body";
    const std::string text = error.what();
    // The cut applies to the body alone; the label and the status stand before it in full.
    EXPECT_EQ(text, "setLocale(\"C\") returned error 500\n" + std::string(kExcerptCharacters, 'x') +
                        std::string(kExcerptMark));
  }
  // A JSON list where the record belongs.
  server.enqueue(FakeReply::text("[\"" + big + "\"]"));
  const auto list = failureOf([](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.identity();
    co_return describeIdentity(co_await answered);
  }(client));
  ASSERT_TRUE(list);
  isA<JsonTypeError>()(list);
  hostile::expectShortText(list);
  // A state that is a long text, or a long list.
  for (const std::string& state : {"\"" + big + "\"", "[\"" + big + "\"]"}) {
    try {
      // Both states are valid JSON, so the refusal comes from the record and not from the parser.
      ApplicationStatus::fromJson(nlohmann::json::parse("{\"state\":" + state + "}"));
      ADD_FAILURE() << "no error";
    } catch (const engine::ArgumentError& error) {
      EXPECT_LT(std::string(error.what()).size(), 600u);
    }
  }
}

TEST_F(ClientTest, AnAnswerIsCappedAtOneMebibyte) {
  const Call locale = [](PendrelClient& c) -> engine::Future<std::string> {
    auto answered = c.locale();
    co_return co_await answered;
  };
  // The cap counts the bytes of the body as sent, quotes included: cap - 2 letters and two quotes
  // fill it exactly, and cap - 1 letters make it one byte too long.
  const std::size_t cap = HttpLimits{}.maxAnswerBytes;
  // Exactly the cap is an answer; one byte more is not.
  server.enqueue(FakeReply::text("\"" + std::string(cap - 2, 'a') + "\""));
  EXPECT_EQ(await(client.locale()).size(), cap - 2);
  server.enqueue(FakeReply::text("\"" + std::string(cap - 1, 'a') + "\""));
  auto error = failureOf(locale(client));
  ASSERT_TRUE(error);
  isA<FormatError>()(error);

  // A body that never ends, chunked or under a length of a terabyte, is given up at the cap.
  for (const auto& reply : {FakeReply::neverEnding(), FakeReply::neverEnding(std::uint64_t(1) << 40)}) {
    SCOPED_TRACE(reply.announcedLength ? "a terabyte announced" : "chunked");
    // Each reply gets its own server and client, so the count of bytes written belongs to that one
    // answer.
    FakeServer endless;
    PendrelClient fresh;
    fresh.open(endless.endpoint());
    endless.enqueue(reply);
    error = failureOf(locale(fresh));
    ASSERT_TRUE(error) << "the call succeeded";
    isA<FormatError>()(error);
    // The server writes ahead of the client's reading by no more than a few socket buffers.
    EXPECT_LT(endless.endlessBytesWritten(), std::uint64_t(64) * 1024 * 1024);
  }
  // The same for a post, whose answer is only logged, and the client goes on.
  server.enqueue(FakeReply::neverEnding());
  EXPECT_THROW(await(client.setLocale("C")), FormatError);
  server.enqueue(FakeReply::text("\"C\""));
  EXPECT_EQ(await(client.locale()), "C");
  // The reboot does not read the answer at all.
  server.enqueue(FakeReply::neverEnding());
  EXPECT_NO_THROW(await(client.reboot()));
}

TEST(ClientTimeLimitTest, EveryRequestButTheRebootHasATimeLimit) {
  UncaughtErrors uncaught;
  FakeServer server;
  PendrelClient client(HttpLimits{.timeLimit = std::chrono::milliseconds(300)});
  client.open(server.endpoint());
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "a post" : "a get");
    server.enqueue(FakeReply::held());
    const gint64 started = g_get_monotonic_time();
    try {
      if (post)
        await(client.setLocale("C"));
      else
        await(client.identity());
      ADD_FAILURE() << "no error";
    } catch (const engine::GioError& error) {
      EXPECT_TRUE(error.matches(G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) << error.what();
      EXPECT_EQ(std::string(error.what()), "No complete answer within 300 ms");
    }
    // g_get_monotonic_time counts microseconds, so 300 ms are 300,000. There is no upper bound,
    // which a slow machine might break.
    EXPECT_GE(g_get_monotonic_time() - started, 300 * 1000);
  }
  server.enqueue(FakeReply::text("\"C\""));
  EXPECT_EQ(await(client.locale()), "C") << "the client goes on";

  // The reboot waits as long as the server takes.
  FakeServer shuttingDown;
  // Opens the same client again, on another server and without a close in between; the reboot
  // below goes to the new one.
  client.open(shuttingDown.endpoint());
  shuttingDown.enqueue(FakeReply::held());
  auto rebooted = client.reboot();
  ASSERT_TRUE(testing_support::runUntil([&] { return shuttingDown.heldCount() == 1; }));
  // The condition is never met, so this just turns the main loop for 700 ms, more than twice the
  // limit, which gives a timer on the reboot ample time to fire.
  testing_support::runUntil([] { return false; }, std::chrono::milliseconds(700));
  EXPECT_FALSE(rebooted.isCompleted());
  shuttingDown.release(FakeReply::text("null"));
  EXPECT_NO_THROW(await(rebooted));
  // This test has no fixture, so it checks the collected errors itself.
  EXPECT_TRUE(uncaught.errors().empty());
}

}  // namespace
}  // namespace pendrel_client
