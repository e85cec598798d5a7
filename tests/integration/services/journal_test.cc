#include "app/services/journal.h"

#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/main_loop.h"

using setup_app::JournalService;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// The journal over a real pipe, written to in pieces as a feeding process would.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    GInputStream* input = g_unix_input_stream_new(fds_[0], TRUE);
    journal_ = std::make_unique<JournalService>(input);
    g_object_unref(input);
  }
  void TearDown() override {
    closeInput();
    journal_.reset();
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pumpFor(std::chrono::milliseconds(20));  // let the reader take it as its own chunk
  }
  void closeInput() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  engine::Subscription collect(std::vector<std::string>& lines, int* errors = nullptr) {
    return journal_->stream().listen([&lines](const std::string& l) { lines.push_back(l); },
                                     [errors](std::exception_ptr) {
                                       if (errors) ++*errors;
                                     });
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<JournalService> journal_;
};

}  // namespace

TEST_F(JournalTest, SplitsAtEveryKindOfLineEndAcrossChunks) {
  std::vector<std::string> lines;
  auto sub = collect(lines);
  write("a\nb\r");
  write("\nc\rd");  // the CRLF is split between chunks; the lone CR ends "c"
  write("\r\r\n");  // an empty line between a CR and a CRLF
  write("last");
  closeInput();
  ASSERT_TRUE(runUntil([&] { return lines.size() == 6; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "last"}));
}

TEST_F(JournalTest, KeepsCharactersSplitBetweenChunksAndMarksMalformedBytes) {
  std::vector<std::string> lines;
  int errors = 0;
  auto sub = collect(lines, &errors);
  write("caf\xC3");
  write("\xA9 \xE2\x82");
  write("\xAC\n");
  write("bad \xFF byte\n");
  write("after\n");
  ASSERT_TRUE(runUntil([&] { return lines.size() == 3; }));
  EXPECT_EQ(lines[0], "café €");
  EXPECT_EQ(lines[1], "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(lines[2], "after");  // nothing after the bad bytes is lost
  EXPECT_EQ(errors, 1);
}

TEST_F(JournalTest, ListenersSeeOnlyLinesThatArriveWhileTheyListen) {
  write("nobody hears this\n");
  std::vector<std::string> first, second;
  auto a = collect(first);
  write("one\n");
  auto b = collect(second);
  write("two\n");
  ASSERT_TRUE(runUntil([&] { return first.size() == 2 && second.size() == 1; }));
  EXPECT_EQ(first, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(second, (std::vector<std::string>{"two"}));
}
