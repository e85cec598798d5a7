// The slides model's state table, driven by a real status monitor on the fake installer
// server, a journal stream, the application model and the start-up's news.
#include "app/pages/installation_slides/installation_slides_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "fake_server.h"
#include "status_feed.h"
#include "support/main_loop.h"

using namespace setup_app;
using namespace std::chrono_literals;
using pendrel_client::PendrelStatusMonitor;
using pendrel_client::Variant;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::runUntil;
using testing_support::statusJson;

namespace {

// A line for the journal stream, without its newline, as the model gets it.
struct Journal {
  std::string line;
};
// A server state by its wire name, such as "WAITING", for the status feed to publish.
struct Status {
  std::string state;
};
// The news that the application model knows the variant; the flag says whether the language was
// already chosen, and decides the replace argument later.
struct VariantKnown {
  bool languageAlreadySet = false;
};
struct StartFailed {};
using Event = std::variant<Journal, Status, VariantKnown, StartFailed>;

// The helpers and members are public because the state table test drives a fixture object of
// another derived type, Run, from outside; protected access would not compile there.
class SlidesModelTest : public ::testing::Test {
 public:
  SlidesModelTest() {
    // Every long poll waits until the test publishes the next state.
    server_.setHandler([](const testing_support::RecordedRequest&) { return FakeReply::held(); });
  }
  // The model lets go of its sources before the monitor stops, so stopping cannot reach it as
  // news. stop() completes on the main loop, which has to turn here while the server is still
  // alive.
  ~SlidesModelTest() override {
    model_->dispose();
    engine::Future<void> stopped = monitor_->stop();
    runUntil([&] { return stopped.isCompleted(); });
  }

  // Kept apart from the constructor so that a test can feed events first and see what the model
  // makes of news older than the page.
  void init() {
    model_->init([this] { ++replaced_; });
  }

  // Journal lines and statuses arrive on a later turn of the loop, so those branches pump before
  // the caller checks. The variant and the failure go straight into the model and the record, and
  // their effect is checked without a turn.
  void apply(const Event& event) {
    if (auto* j = std::get_if<Journal>(&event)) {
      journal_.add(j->line);
      testing_support::pumpFor(20ms);
    } else if (auto* s = std::get_if<Status>(&event)) {
      publish(s->state);
    } else if (auto* v = std::get_if<VariantKnown>(&event)) {
      model_->setAppModel(AppModel{}.copyWith(Variant::WSL_SETUP, v->languageAlreadySet));
    } else {
      failures_->report(Failure{.kind = FailureKind::serverDidNotStart});
    }
  }

  void publish(const std::string& state) {
    feed_.publish(state);
    testing_support::pumpFor(20ms);  // the model hears it on a later turn
  }

  // Declared first and so destroyed last: the monitor and the feed that talk to it are gone by
  // then.
  FakeServer server_;
  std::shared_ptr<PendrelStatusMonitor> monitor_ = std::make_shared<PendrelStatusMonitor>();
  engine::StreamController<std::string> journal_;
  std::shared_ptr<FailureService> failures_ = std::make_shared<FailureService>(false, "Ornifel-Test");
  // The initialiser reads journal_, monitor_ and failures_, so these have to stay declared above
  // it.
  std::shared_ptr<InstallationSlidesModel> model_ =
      std::make_shared<InstallationSlidesModel>(journal_.stream(), monitor_, failures_);
  testing_support::StatusFeed feed_{server_, monitor_};
  // How many times the model asked for its page to be replaced; more than one would replace the
  // next page as well.
  int replaced_ = 0;
};

}  // namespace

// Leaving needs both a live server and a known variant, in either order. In "status first",
// RUNNING alone keeps registering, and the variant then gives proceedToSetup; in "variant first"
// the roles are swapped.
TEST_F(SlidesModelTest, FollowsTheStateTable) {
  using S = InstallationState;
  struct Step {
    Event event;
    InstallationState after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The error states can follow one another in both directions, as the later news wins. With the
  // last status at ERROR the variant alone does not leave; the RUNNING after it does.
  const std::vector<Case> cases = {
      {"journal Error:", {{Journal{"Error: no space left"}, S::preSetupError}}},
      {"journal ERROR:", {{Journal{"ERROR: no space left"}, S::preSetupError}}},
      {"other lines change nothing",
       {{Journal{"error: lower case"}, S::registering},
        {Journal{" Error: not at the start"}, S::registering},
        {Journal{"Errors: 0"}, S::registering},
        {Journal{"Error"}, S::registering}}},
      {"status ERROR", {{Status{"ERROR"}, S::serverStartupError}}},
      {"status ERROR after a journal error",
       {{Journal{"Error: x"}, S::preSetupError}, {Status{"ERROR"}, S::serverStartupError}}},
      {"journal error after status ERROR",
       {{Status{"ERROR"}, S::serverStartupError}, {Journal{"ERROR: y"}, S::preSetupError}}},
      {"status first", {{Status{"RUNNING"}, S::registering}, {VariantKnown{}, S::proceedToSetup}}},
      {"variant first", {{VariantKnown{true}, S::registering}, {Status{"WAITING"}, S::proceedToSetup}}},
      {"an error state does not block leaving",
       {{Journal{"Error: x"}, S::preSetupError},
        {Status{"ERROR"}, S::serverStartupError},
        {VariantKnown{}, S::serverStartupError},
        {Status{"RUNNING"}, S::proceedToSetup}}},
      {"proceedToSetup is final",
       {{Status{"WAITING"}, S::registering},
        {VariantKnown{}, S::proceedToSetup},
        {Status{"ERROR"}, S::proceedToSetup},
        {Journal{"Error: late"}, S::proceedToSetup},
        {StartFailed{}, S::proceedToSetup}}},
      {"the server never came up", {{StartFailed{}, S::serverStartupError}}},
      {"the server never came up, then a journal error",
       {{StartFailed{}, S::serverStartupError}, {Journal{"Error: z"}, S::preSetupError}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture per case: one model, one monitor, one server.
    struct Run : SlidesModelTest {
      void TestBody() override {}
    } run;
    run.init();
    // Goes to 1 at the first proceedToSetup and stays there, so the steps after it also check that
    // the callback is not called a second time.
    int expectedReplacements = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      run.apply(c.steps[i].event);
      // Compared as text so that a failed step prints the state's name.
      EXPECT_EQ(toString(run.model_->state()), toString(c.steps[i].after)) << "after step " << i + 1;
      if (c.steps[i].after == S::proceedToSetup) expectedReplacements = 1;
      EXPECT_EQ(run.replaced_, expectedReplacements) << "after step " << i + 1;
    }
  }
}

TEST_F(SlidesModelTest, LeavingCancelsTheJournalAndTheArgumentSaysWhetherTheLanguageIsSet) {
  init();
  EXPECT_TRUE(journal_.hasListener());
  // With no variant known yet the argument is false, the same as for a language not set.
  EXPECT_FALSE(model_->replaceArgument());
  apply(VariantKnown{true});
  EXPECT_TRUE(model_->replaceArgument());
  apply(Status{"WAITING"});
  ASSERT_EQ(model_->state(), InstallationState::proceedToSetup);
  EXPECT_FALSE(journal_.hasListener());
  EXPECT_EQ(replaced_, 1);
}

TEST_F(SlidesModelTest, AServerAlreadyUpWhenThePageStartsReplacesItAtOnce) {
  apply(Status{"WAITING"});
  apply(VariantKnown{});  // before init: the replacement cannot be asked for yet
  EXPECT_EQ(replaced_, 0);
  init();
  EXPECT_EQ(model_->state(), InstallationState::proceedToSetup);
  EXPECT_EQ(replaced_, 1);
  EXPECT_FALSE(journal_.hasListener());  // nothing to follow
}

// The report comes before init(), so the model has to read the record when it starts and not just
// listen for changes.
TEST_F(SlidesModelTest, AFailureReportedBeforeThePageStartedShowsTheErrorAtOnce) {
  failures_->report(Failure{.kind = FailureKind::serverDidNotStart});
  init();
  EXPECT_EQ(model_->state(), InstallationState::serverStartupError);
}

// The overlay and the failure view read one record: the slides put what they see into it, hold
// it for their overlay while they show, and give it up once the server came up after all.
TEST_F(SlidesModelTest, TheFailureRecordHoldsTheFirstCauseAndIsClaimedWhileThePageShows) {
  init();
  EXPECT_TRUE(failures_->isClaimed());
  apply(Journal{"Error: no space left on device"});
  // The state moves on to serverStartupError, but the record keeps the journal line as the first
  // cause.
  apply(Status{"ERROR"});
  ASSERT_TRUE(model_->failure());
  EXPECT_EQ(model_->failure()->kind, FailureKind::installerError);
  EXPECT_EQ(model_->failure()->detail, "Error: no space left on device");
  // A server lost meanwhile keeps the overlay, and the cause that brought it.
  failures_->report(Failure{.kind = FailureKind::serverLost});
  EXPECT_EQ(model_->state(), InstallationState::serverStartupError);
  EXPECT_EQ(failures_->failure()->kind, FailureKind::installerError);

  // The last status is still ERROR, so the variant alone changes nothing; RUNNING is what clears
  // the record and ends the claim.
  apply(VariantKnown{});
  apply(Status{"RUNNING"});
  ASSERT_EQ(model_->state(), InstallationState::proceedToSetup);
  EXPECT_FALSE(failures_->isClaimed());
  EXPECT_FALSE(failures_->failure());
}

// Goes through the monitor's own start with a full status document, since the feed's publish()
// takes a state name and no error report. The detail joins the report's kind and base with a
// space: "INSTALL_FAIL" and "1700000000.123".
TEST_F(SlidesModelTest, AnErrorStatusRecordsItsReportsKindAndBase) {
  init();
  nlohmann::json status = statusJson("ERROR");
  status["error"] = {{"state", "DONE"}, {"base", "1700000000.123"}, {"kind", "INSTALL_FAIL"}, {"seen", false},
                     {"oops_id", nullptr}};
  server_.enqueue(FakeReply::json(status));
  engine::Future<bool> started = monitor_->start(server_.endpoint());
  ASSERT_TRUE(runUntil([&] { return started.isCompleted(); }));
  testing_support::pumpFor(20ms);
  ASSERT_TRUE(failures_->failure());
  EXPECT_EQ(failures_->failure()->kind, FailureKind::installationFailed);
  EXPECT_EQ(failures_->failure()->detail, "INSTALL_FAIL 1700000000.123");
}

TEST_F(SlidesModelTest, TheLogTogglesAndDisposalSilencesTheModel) {
  init();
  int notified = 0;
  // Two toggles make two notifications; the count has to stay at 2 after disposal.
  model_->addListener([&] { ++notified; });
  model_->toggleLogVisibility();
  EXPECT_TRUE(model_->isLogVisible());
  model_->toggleLogVisibility();
  EXPECT_FALSE(model_->isLogVisible());
  EXPECT_EQ(notified, 2);
  model_->dispose();
  EXPECT_FALSE(journal_.hasListener());
  // Nobody listens any more, so an error line that would have given preSetupError leaves the state
  // at registering.
  journal_.add("Error: after disposal");
  testing_support::pumpFor(20ms);
  EXPECT_EQ(model_->state(), InstallationState::registering);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(toString(InstallationState::serverStartupError), "InstallationState.serverStartupError");
}
