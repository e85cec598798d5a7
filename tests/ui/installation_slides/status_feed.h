// Installer states fed to a real status monitor through the fake server, one at a time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "client/status_monitor.h"
#include "fake_server.h"
#include "support/main_loop.h"

namespace testing_support {

class StatusFeed {
 public:
  StatusFeed(FakeServer& server, std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor)
      : server_(server), monitor_(std::move(monitor)) {}

  // The first state answers the monitor's start; each later one answers the long poll.
  void publish(const std::string& state) {
    if (!started_) {
      started_ = true;
      server_.enqueue(FakeReply::json(statusJson(state)));
      engine::Future<bool> started = monitor_->start(server_.endpoint());
      ASSERT_TRUE(runUntil([&] { return started.isCompleted(); }));
    } else {
      ASSERT_TRUE(runUntil([&] { return server_.heldCount() > 0; }));
      server_.release(FakeReply::json(statusJson(state)));
    }
    ASSERT_TRUE(runUntil([&] {
      return monitor_->status() && toString(monitor_->status()->state()) == "ApplicationState." + state;
    }));
  }

 private:
  FakeServer& server_;
  std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor_;
  bool started_ = false;
};

}  // namespace testing_support
