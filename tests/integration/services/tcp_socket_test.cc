/*
 * Checks the port reservation against real sockets on this machine. Passing a function to the
 * service replaces its random choice of port, so a test can force a taken port, or a taken one
 * followed by a free one. A failed reservation shows as a null socket, not as an exception.
 */
#include "app/services/tcp_socket.h"

#include <gtest/gtest.h>

#include <set>

#include "support/main_loop.h"

using setup_app::ReservedSocket;
using setup_app::TcpSocketService;
using testing_support::await;

TEST(TcpSocketServiceTest, ReservesALoopbackPortInTheRangeUntilClosed) {
  TcpSocketService service;
  auto socket = await(service.getRandomPortSocket());
  ASSERT_NE(socket, nullptr);
  EXPECT_GE(socket->port(), 49152);
  EXPECT_LE(socket->port(), 60998);
  const auto port = socket->port();

  // The port is really taken: a second bind to it must fail.
  TcpSocketService same([port] { return port; });
  // Each draw gives the same taken port, so no retry can help.
  EXPECT_EQ(await(same.getRandomPortSocket()), nullptr);

  await(socket->close());
  EXPECT_TRUE(socket->isClosed());
  EXPECT_NE(await(same.getRandomPortSocket()), nullptr);
}

TEST(TcpSocketServiceTest, TriesElevenPortsAtMostAndSkipsTakenOnes) {
  TcpSocketService any;
  auto held = await(any.getRandomPortSocket());
  ASSERT_NE(held, nullptr);
  const auto taken = held->port();

  int draws = 0;
  TcpSocketService allTaken([&] {
    ++draws;
    return taken;
  });
  EXPECT_EQ(await(allTaken.getRandomPortSocket()), nullptr);
  EXPECT_EQ(draws, 11);

  // First draw taken, second free: the caller gets the second.
  auto probe = await(any.getRandomPortSocket());
  ASSERT_NE(probe, nullptr);
  // A port that could be bound a moment ago. It differs from the taken one, which is still held.
  const auto freePort = probe->port();
  await(probe->close());
  draws = 0;
  TcpSocketService secondFree([&] { return ++draws == 1 ? taken : freePort; });
  auto socket = await(secondFree.getRandomPortSocket());
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(socket->port(), freePort);
  EXPECT_EQ(draws, 2);
}

TEST(TcpSocketServiceTest, SecurePortsCoverTheRange) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int p = TcpSocketService::securePort();
    ASSERT_GE(p, 49152);
    ASSERT_LE(p, 60998);
    seen.insert(p);
  }
  // About 1840 different ports are expected, so 1500 leaves ample room for chance.
  EXPECT_GT(seen.size(), 1500u);  // 2000 uniform draws over 11847 ports rarely repeat
}
