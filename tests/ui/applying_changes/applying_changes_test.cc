// The applying-changes page in a real window with the fake installer server: one reboot request
// once the server is no longer busy, the close after it, and the spinner only while shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "app/pages/applying_changes/applying_changes_page.h"
#include "engine/channel.h"
#include "fake_server.h"
#include "service/service_registry.h"
#include "support/main_loop.h"
#include "test_support.h"
#include "wizard/locale_scope.h"

using namespace setup_app;
using pendrel_client::PendrelClient;
using pendrel_client::PendrelStatusMonitor;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::pumpFor;
using testing_support::runUntil;
using testing_support::statusJson;

namespace {

// Tests call this after the awaited event, so that a surplus reboot or close request has time to
// arrive and be counted.
void settle() { pumpFor(std::chrono::milliseconds(100)); }

// One run: a server whose status answers come from a script (then polls are held, as the real
// server holds them), the services of the page, a window that records close requests.
class Scenario {
 public:
  Scenario() {
    // Takes the platform side of the window channel, so a close request is recorded here instead
    // of closing a real window.
    windowControl_.setMethodCallHandler([this](const engine::MethodCall& call) {
      // Stores the reboot requests counted so far, not just the fact of the close: 1 proves that
      // the close came after the request, 0 would mean it came too early.
      if (call.method == "close") closeRequests.push_back(count("/shutdown"));
      return engine::Future<engine::Json>::value(nullptr);
    });
    server.setHandler([this](const testing_support::RecordedRequest& request) {
      if (request.path == "/shutdown") return FakeReply::json(nullptr);
      // Once the script is used up, a status poll stays open without an answer, so the monitor
      // keeps its last status. Any other path is held as well.
      if (request.path != "/meta/status" || statuses_.empty()) return FakeReply::held();
      FakeReply next = statuses_.front();
      statuses_.pop_front();
      return next;
    });
    client->open(server.endpoint());
    // Clears what an earlier scenario registered before this one's instances go in. All of them
    // must be registered before open() creates the page.
    ornifel_service::resetServicesForTesting();
    ornifel_service::registerServiceInstance(client);
    ornifel_service::registerServiceInstance(monitor);
    ornifel_service::registerServiceInstance(failures);
    ornifel_service::registerServiceInstance(watch);
    ornifel_wizard::provideLocale(window, locale_);
  }
  ~Scenario() {
    // The handler captures this scenario, so it is detached before anything it uses goes away. The
    // page is then taken out of the window and deleted before its model is disposed, and the
    // services are reset last.
    windowControl_.setMethodCallHandler({});
    if (page) {
      window.remove();
      delete page;
    }
    if (model) model->dispose();
    ornifel_service::resetServicesForTesting();
  }

  void script(const std::vector<const char*>& states) {
    // Appends to the queue, so a later call adds answers behind those not yet used.
    for (const char* state : states) statuses_.push_back(FakeReply::json(statusJson(state)));
  }
  // Returns only when the future from start() has completed, so the page opened next meets a
  // monitor that is already started.
  void startMonitor() { testing_support::await(monitor->start(server.endpoint())); }

  // Keeps both the page and its model, as the tests check the widgets through one and the pending
  // reboot through the other. With show false the window stays hidden, which lets a test look at
  // the page before it is first shown.
  ApplyingChangesPage& open(bool show = true) {
    auto built = ApplyingChangesPage::create({});
    page = dynamic_cast<ApplyingChangesPage*>(built.page);
    model = std::dynamic_pointer_cast<ApplyingChangesModel>(built.model);
    window.add(*page);
    if (show) window.show_all();
    return *page;
  }

  // Compares the path alone, without the query, and includes requests whose reply is held.
  std::size_t count(const std::string& path) const {
    return std::count_if(server.requests().begin(), server.requests().end(),
                         [&](const auto& r) { return r.path == path; });
  }

  FakeServer server;
  std::shared_ptr<PendrelClient> client = std::make_shared<PendrelClient>();
  std::shared_ptr<PendrelStatusMonitor> monitor = std::make_shared<PendrelStatusMonitor>();
  std::shared_ptr<FailureService> failures = std::make_shared<FailureService>(false, "Ornifel-Test");
  // Must stay declared after failures, which its initializer reads; members are initialized in the
  // order of declaration.
  std::shared_ptr<ServerWatch> watch = std::make_shared<ServerWatch>(failures);
  // For each close request: how many reboot requests the server had seen by then.
  std::vector<std::size_t> closeRequests;
  Gtk::Window window;
  ApplyingChangesPage* page = nullptr;
  std::shared_ptr<ApplyingChangesModel> model;

 private:
  // The front is the next status answer, and each poll uses up one.
  std::deque<FakeReply> statuses_;
  engine::MethodChannel windowControl_{"ornifel/window_control", engine::ChannelSide::platform};
  std::shared_ptr<ornifel_wizard::LocaleHolder> locale_ =
      std::make_shared<ornifel_wizard::LocaleHolder>(ornifel_wizard::Locale("en", std::nullopt, "US"));
};

class ApplyingChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  }
  testing_support::UncaughtErrors uncaught_;
};

}  // namespace

TEST_F(ApplyingChangesTest, OneRebootOnceTheServerIsNoLongerBusyThenTheClose) {
  struct Case {
    const char* name;
    std::vector<const char*> beforeOpening;  // none: the monitor starts only after the page opened
    std::vector<const char*> afterwards;
    std::size_t statusRequests;  // in all, a held poll included
  };
  // The last number shows when polling ends. WAITING, RUNNING and DONE take three requests,
  // whereas a lone STARTING_UP takes one because the page has no reason to subscribe. RUNNING,
  // STARTING_UP, DONE delivers two statuses that are not busy, and must still lead to a single
  // reboot.
  const std::vector<Case> cases = {
      {"busy, busy, done", {"WAITING"}, {"RUNNING", "DONE"}, 3},
      {"not busy at once: no subscription, so no poll", {"STARTING_UP"}, {}, 1},
      {"two that are not busy in a row", {"RUNNING"}, {"STARTING_UP", "DONE"}, 3},
      {"no status yet, then busy, then done", {}, {"RUNNING", "DONE"}, 2},
      {"the monitor already stopped itself on DONE", {"DONE"}, {}, 1},
      {"the monitor already stopped itself on EXITED", {"EXITED"}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario run;
    run.script(c.beforeOpening);
    if (!c.beforeOpening.empty()) run.startMonitor();
    run.script(c.afterwards);
    run.open();
    // Started after the page is open, so the page first sees no status at all. The future is not
    // awaited, because the runUntil below drives the loop.
    if (c.beforeOpening.empty()) engine::unawaited(run.monitor->start(run.server.endpoint()));
    ASSERT_TRUE(runUntil([&] { return !run.closeRequests.empty(); }));
    settle();
    EXPECT_EQ(run.count("/shutdown"), 1u);
    // Comparing the whole vector checks number and order together: a second close would add an
    // element, and a close before the reboot request would record 0.
    EXPECT_EQ(run.closeRequests, (std::vector<std::size_t>{1})) << "one close, after the reboot request";
    EXPECT_FALSE(run.model->pendingReboot());
    EXPECT_TRUE(run.watch->endExpected()) << "the server's end is the reboot's";
    EXPECT_FALSE(run.failures->failure());
    EXPECT_EQ(run.count("/meta/status"), c.statusRequests);
    const auto& requests = run.server.requests();
    const auto shutdown = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/shutdown"; });
    EXPECT_EQ(shutdown->method, "POST");
    // The mode is sent as a JSON string, so its quotes appear percent-encoded as %22, while the
    // boolean is sent bare.
    EXPECT_EQ(shutdown->query, "mode=%22REBOOT%22&immediate=false");
  }
  EXPECT_TRUE(uncaught_.errors().empty());
}

// A failed installation must not read as done: no reboot, no close, the failure recorded for the
// failure view, whether the page opens on ERROR or sees it come.
TEST_F(ApplyingChangesTest, AnErrorIsNoRebootButAFailure) {
  for (bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "ERROR when the page opens" : "ERROR while the page waits");
    Scenario run;
    run.script(atOnce ? std::vector<const char*>{"ERROR"} : std::vector<const char*>{"RUNNING"});
    run.startMonitor();
    if (!atOnce) run.script({"ERROR"});
    run.open();
    // Waiting for the recorded failure first makes the zero counts below meaningful, since the
    // page has by then had the error to react to.
    ASSERT_TRUE(runUntil([&] { return run.failures->failure().has_value(); }));
    settle();
    EXPECT_EQ(run.failures->failure()->kind, FailureKind::installationFailed);
    EXPECT_EQ(run.count("/shutdown"), 0u);
    EXPECT_TRUE(run.closeRequests.empty());
    EXPECT_FALSE(run.model->pendingReboot());
    EXPECT_FALSE(run.watch->endExpected());
  }
}

TEST_F(ApplyingChangesTest, AServerThatIsLostOrCannotRebootLeavesThePageWaiting) {
  {
    SCOPED_TRACE("the monitor loses the server: none is no reason to reboot");
    Scenario run;
    run.script({"RUNNING"});
    run.startMonitor();
    // The next poll is answered with an error, which the monitor publishes as none.
    run.server.setHandler([](const testing_support::RecordedRequest&) { return FakeReply::text("gone", 500); });
    run.open();
    // The first request brought RUNNING and the second gets the 500, so a count of two means the
    // failing poll has reached the server.
    ASSERT_TRUE(runUntil([&] { return run.count("/meta/status") == 2; }));
    settle();
    EXPECT_EQ(run.count("/shutdown"), 0u);
    EXPECT_TRUE(run.closeRequests.empty());
    // Still pending because no reboot was requested; in the next block the request is made and
    // fails, and the flag is cleared all the same.
    EXPECT_TRUE(run.model->pendingReboot());
    EXPECT_TRUE(run.page->spinner().isTicking());
  }
  {
    SCOPED_TRACE("the reboot request fails: reported, and the window stays");
    Scenario run;
    run.script({"DONE"});
    run.startMonitor();
    // Only the client is pointed at a port where nobody listens. The monitor has already received
    // DONE from the fake server, so the page goes on to request the reboot and that request fails.
    run.client->open(pendrel_client::Endpoint::localhost(testing_support::unusedPort()));
    run.open();
    ASSERT_TRUE(runUntil([&] { return !uncaught_.errors().empty(); }));
    settle();
    EXPECT_TRUE(run.closeRequests.empty());
    EXPECT_FALSE(run.model->pendingReboot()) << "asked once, not again";
    // The error was expected here, so it is not left in the fixture's collector.
    uncaught_.clear();
  }
}

TEST_F(ApplyingChangesTest, TextsAndASpinnerThatRunsOnlyWhileShown) {
  Scenario run;
  run.script({"RUNNING"});
  run.startMonitor();
  ApplyingChangesPage& page = run.open(false);
  EXPECT_FALSE(page.spinner().isTicking()) << "not started before it is shown";
  run.window.show_all();
  // Showing the window does not start the spinner at once, so the loop has to run; the later
  // hide() and show() take effect without it.
  ASSERT_TRUE(runUntil([&] { return page.spinner().isTicking(); }));
  EXPECT_EQ(page.titleLabel().get_text(), "Setup complete");
  EXPECT_EQ(page.messageLabel().get_text(), "Applying changes\u2026");
  EXPECT_EQ(page.disclaimerLabel().get_text(),
            "This may take several minutes depending on your Internet connection.");
  EXPECT_TRUE(page.buttons().empty());
  page.hide();
  EXPECT_FALSE(page.spinner().isTicking());
  page.show();
  EXPECT_TRUE(page.spinner().isTicking());
}
