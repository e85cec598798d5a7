// The wizard's small utilities against real peers: a scripted installer server on loopback and
// the native side of the window-control and URL-opener channels.
#include <gtest/gtest.h>

#include <vector>

#include "app/services/language_fallback.h"
#include "engine/channel.h"
#include "fake_server.h"
#include "service/service_registry.h"
#include "support/main_loop.h"
#include "wizard/utils/locale.h"
#include "wizard/utils/system_shutdown.h"
#include "wizard/utils/url_launcher.h"

using engine::Json;
using ornifel_localizations::Locale;
using testing_support::await;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::RecordedRequest;
using testing_support::runUntil;

namespace {

// Records, in one list, what reaches the window control and when the server saw a request.
struct Timeline {
  // Entries start with "window " or "server ", so one list shows the order of events across two
  // unrelated channels.
  std::vector<std::string> events;
};

// Plays the platform end of the window control for one test. Every call is written to the shared
// timeline and answered at once with null, so a caller waiting for the answer goes on. Only a
// reference to the timeline is held, so the timeline has to be declared first.
class NativeWindow {
 public:
  explicit NativeWindow(Timeline& t) : timeline_(t) {
    channel_.setMethodCallHandler([this](const engine::MethodCall& call) {
      timeline_.events.push_back("window " + call.method);
      return engine::Future<Json>::value(nullptr);
    });
  }
  // The handler captures `this`, so it is taken off before the members are destroyed.
  ~NativeWindow() { channel_.setMethodCallHandler({}); }

 private:
  Timeline& timeline_;
  engine::MethodChannel channel_{"ornifel/window_control", engine::ChannelSide::platform};
};

// The server must already be running, because its endpoint is read here. A test may destroy the
// server afterwards to get a client whose requests find no listener.
std::shared_ptr<pendrel_client::PendrelClient> clientFor(FakeServer& server) {
  auto client = std::make_shared<pendrel_client::PendrelClient>();
  client->open(server.endpoint());
  return client;
}

}  // namespace

TEST(ParseLocaleTest, PosixLocaleTexts) {
  struct Case {
    const char* text;
    Locale expected;
  };
  const Case cases[] = {
      {"en_US.UTF-8", Locale("en", std::nullopt, "US")},
      {"pt_BR", Locale("pt", std::nullopt, "BR")},
      {"sr_RS@latin", Locale("sr", std::nullopt, "RS")},  // the five-letter modifier is dropped
      {"C.UTF-8", Locale("C")},
      {"C", Locale("C")},
      {"POSIX", Locale("C")},
      {"", Locale("C")},
      {"es_419", Locale("es", std::nullopt, "419")},  // digits: the language is taken first
      {"de", Locale("de")},
      {"iw_IL.UTF-8", Locale("he", std::nullopt, "IL")},  // deprecated codes are replaced
  };
  // The text is added to the message because all rows share this one check.
  for (const Case& c : cases) EXPECT_EQ(ornifel_wizard::parseLocale(c.text), c.expected) << c.text;
}

// The texts that parseLocale turns into "C" must count as not set, even when they are not
// literally "C", such as "POSIX" or the empty text. Each row has a server of its own, so the
// request count starts at zero.
TEST(IsLocaleSetTest, AnythingButCCountsAsSet) {
  const std::pair<const char*, bool> cases[] = {
      {"en_US.UTF-8", true}, {"C.UTF-8", false}, {"", false}, {"POSIX", false}, {"de", true}};
  for (auto [locale, expected] : cases) {
    FakeServer server;
    server.enqueue(FakeReply::json(locale));
    EXPECT_EQ(await(ornifel_wizard::isLocaleSet(clientFor(server))), expected) << locale;
    // Fatal on purpose: the next line reads the first request and needs it to exist.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/locale");
  }
  // A failing server must surface as an exception. A plain false would look like a system whose
  // locale has not been set.
  FakeServer failing;
  failing.enqueue(FakeReply::text("no", 500));
  EXPECT_THROW(await(ornifel_wizard::isLocaleSet(clientFor(failing))), pendrel_client::PendrelException);
}

TEST(SystemShutdownTest, TheWindowIsAskedToCloseOnlyAfterTheRebootRequestCompleted) {
  Timeline timeline;
  NativeWindow window(timeline);
  FakeServer server;
  server.setHandler([&](const RecordedRequest& r) {
    timeline.events.push_back("server " + r.method + " " + r.path);
    // The held reply keeps the reboot request open until release() below, which gives the test a
    // moment to look in between.
    return FakeReply::held();
  });
  ornifel_wizard::SystemShutdown shutdown(clientFor(server));
  testing::internal::CaptureStdout();
  auto done = shutdown.reboot();
  // release() needs a request to answer, so the test first waits until the server holds one.
  ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
  // A close sent too early would arrive through the main loop, so it gets 20 ms to show up before
  // the list is compared.
  testing_support::pumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(timeline.events, (std::vector<std::string>{"server POST /shutdown"}));  // no close while it runs
  server.release(FakeReply::text("", 200));
  await(done);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(timeline.events, (std::vector<std::string>{"server POST /shutdown", "window close"}));
}

TEST(SystemShutdownTest, AFailedRebootLeavesTheWindowOpen) {
  Timeline timeline;
  NativeWindow window(timeline);
  // On the heap so that it can be destroyed in the middle of the test, once the client has its
  // endpoint.
  auto server = std::make_unique<FakeServer>();
  auto client = clientFor(*server);
  server.reset();  // nothing listens any more: a socket error, which reboot does not absorb
  ornifel_wizard::SystemShutdown shutdown(client);
  EXPECT_THROW(await(shutdown.reboot()), engine::Error);
  // Without this wait the list could be empty only because a wrongly sent close had not arrived
  // yet.
  testing_support::pumpFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(timeline.events.empty());
}

TEST(UrlLauncherTest, OpensWhatCanBeOpenedAndRefusesTheRest) {
  std::vector<std::string> opened;
  engine::MethodChannel native("ornifel/url_opener", engine::ChannelSide::platform);
  native.setMethodCallHandler([&](const engine::MethodCall& call) {
    const std::string url = call.arguments.get<std::string>();
    if (call.method == "canOpen") return engine::Future<Json>::value(url.rfind("https:", 0) == 0);
    opened.push_back(url);
    return engine::Future<Json>::value(true);
  });
  // launchUrl is given nothing but the address, so the launcher is registered before the first
  // call.
  ornifel_service::registerService<ornifel_wizard::UrlLauncher>(
      [] { return std::make_shared<ornifel_wizard::UrlLauncher>(); });
  EXPECT_TRUE(await(ornifel_wizard::launchUrl("https://ornifel.org/wsl")));
  EXPECT_FALSE(await(ornifel_wizard::launchUrl("nothing://here")));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://ornifel.org/wsl"}));
  // The handler writes to a local list, so it goes before that list does. Emptying the registry
  // keeps the launcher out of later tests.
  native.setMethodCallHandler({});
  ornifel_service::resetServicesForTesting();
}

TEST(LanguageFallbackServiceTest, EmptyTableListsOwnNamesAndBlocksNothing) {
  const auto win = setup_app::LanguageFallbackService::win();
  const ornifel_localizations::LocalizedLanguage german("Deutsch", Locale("de", std::nullopt, "DE"));
  EXPECT_EQ(win.displayNameFor(german), "Deutsch");
  EXPECT_FALSE(win.isLocaleBlocked(Locale("de", std::nullopt, "DE")));

  // The entry names no country, yet it has to match he_IL for the display name and plain he for
  // the block. A language that is not listed keeps its own name.
  const setup_app::LanguageFallbackService table(std::map<std::string, std::string>{{"iw", "Hebrew (fallback)"}});
  const ornifel_localizations::LocalizedLanguage hebrew("עברית", Locale("he", std::nullopt, "IL"));
  EXPECT_EQ(table.displayNameFor(hebrew), "Hebrew (fallback)");  // "iw" in the table is "he"
  EXPECT_TRUE(table.isLocaleBlocked(Locale("he")));
  EXPECT_FALSE(table.isLocaleBlocked(Locale("de")));
  EXPECT_EQ(table.displayNameFor(german), "Deutsch");
}
