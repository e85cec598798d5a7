// Who holds the installer's port: the kernel's socket tables read for the LISTEN entries that take
// connections to 127.0.0.1, and a real listener of another user (nobody) found as foreign.
#include "client/port_owner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_server.h"
#include "support/main_loop.h"

namespace pendrel_client {
namespace {

using testing_support::await;
using Verdict = PortOwnership::Verdict;

constexpr char kHeading[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

std::string line(const std::string& local, const std::string& state, int uid) {
  return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000 " +
         std::to_string(uid) + "        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

TEST(PortOwnerTest, TheTablesListenersForThePortThatTakeLoopbackConnections) {
  // 50000 is C350; addresses in the machine's own word order (little-endian here).
  const std::string tcp = std::string(kHeading) + line("0100007F:C350", "0A", 1000) +  // 127.0.0.1
                          line("00000000:C350", "0A", 0) +                            // 0.0.0.0
                          line("0100007F:C351", "0A", 33) +                           // another port
                          line("0100007F:C350", "01", 44) +                           // established
                          line("0200007F:C350", "0A", 55) +                           // 127.0.0.2
                          "   1: garbage\n";
  EXPECT_EQ(listenersIn(tcp, 50000, false), (std::vector<PortListener>{{1000}, {0}}));
  const std::string tcp6 = std::string(kHeading) +
                           line("00000000000000000000000000000000:C350", "0A", 7) +   // ::
                           line("0000000000000000FFFF00000100007F:C350", "0A", 8) +   // ::ffff:127.0.0.1
                           line("00000000000000000000000001000000:C350", "0A", 9);    // ::1
  EXPECT_EQ(listenersIn(tcp6, 50000, true), (std::vector<PortListener>{{7}, {8}}));
}

class PortTables : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  PortOwnership check(uid_t own = 1000) { return checkPortOwnership(50000, own, dir_.string()); }

  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("port-owner-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
};

TEST_F(PortTables, RootAndOurOwnUserAreTrustedAnyoneElseIsNot) {
  write("tcp", std::string(kHeading) + line("0100007F:C350", "0A", 0));
  write("tcp6", std::string(kHeading) + line("00000000000000000000000000000000:C350", "0A", 1000));
  EXPECT_EQ(check().verdict, Verdict::ours);
  write("tcp6", std::string(kHeading) + line("00000000000000000000000000000000:C350", "0A", 65534));
  const auto foreign = check();
  EXPECT_EQ(foreign.verdict, Verdict::foreign);
  EXPECT_EQ(foreign.foreignUid, std::optional<uid_t>(65534));
  write("tcp", kHeading);
  std::filesystem::remove(dir_ / "tcp6");
  EXPECT_EQ(check().verdict, Verdict::noEntry);
  std::filesystem::remove(dir_ / "tcp");
  EXPECT_EQ(check().verdict, Verdict::unreadable);
}

TEST_F(PortTables, TheCheckLooksAgainAtAnEmptyTableThenCountsItForeignAndPassesWithoutTables) {
  write("tcp", kHeading);
  PortOwnerCheck empty({.port = 50000, .ownUid = 1000, .procNet = dir_.string(),
                        .recheckPause = std::chrono::milliseconds(10)});
  int told = 0;
  empty.onForeign([&](const ForeignPortOwner& error) {
    ++told;
    EXPECT_EQ(error.port(), 50000);
    EXPECT_FALSE(error.uid());
  });
  EXPECT_THROW(await(empty.verify()), ForeignPortOwner);
  EXPECT_THROW(await(empty.verify()), ForeignPortOwner);
  EXPECT_EQ(told, 1);

  std::filesystem::remove(dir_ / "tcp");
  PortOwnerCheck none({.port = 50000, .ownUid = 1000, .procNet = dir_.string()});
  EXPECT_NO_THROW(await(none.verify()));
  EXPECT_NO_THROW(await(none.verify()));
}

// A real squatter: `nobody` listening on a loopback port, as another local user could.
TEST(PortOwnerSquatterTest, ANobodysListenerIsForeignAndOurOwnIsNot) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  const int port = testing_support::unusedPort();
  const std::string script = "import socket,time\ns=socket.socket()\ns.bind(('127.0.0.1'," + std::to_string(port) +
                             "))\ns.listen()\ntime.sleep(30)\n";
  const pid_t squatter = ::fork();
  ASSERT_GE(squatter, 0);
  if (squatter == 0) {
    ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3",
            "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  PortOwnership owned;
  for (int i = 0; i < 100; ++i) {
    owned = checkPortOwnership(port, ::geteuid());
    if (owned.verdict != Verdict::noEntry) break;
    ::usleep(50000);
  }
  ::kill(squatter, SIGKILL);
  ::waitpid(squatter, nullptr, 0);
  EXPECT_EQ(owned.verdict, Verdict::foreign);
  EXPECT_EQ(owned.foreignUid, std::optional<uid_t>(65534));

  testing_support::FakeServer ours;  // listens as this user
  EXPECT_EQ(checkPortOwnership(ours.port(), 1000).verdict, Verdict::ours) << "root's own";
}

}  // namespace
}  // namespace pendrel_client
