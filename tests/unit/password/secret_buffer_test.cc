/*
 * Checks that secrets are overwritten in memory, not merely forgotten. The tests keep a pointer to
 * the block and look at its raw bytes after a shorter text, a wipe or a cleared string, since the
 * normal accessors would hide leftovers.
 */
#include "wizard/utils/secret_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using ornifel_wizard::SecretBuffer;

// The bytes of the buffer's block, looked at while the buffer still owns it.
bool holds(const SecretBuffer& buffer, std::size_t span, const std::string& secret) {
  const std::string_view bytes(buffer.c_str(), span);
  return bytes.find(secret) != std::string_view::npos;
}

TEST(SecretBuffer, ReplacingOrWipingLeavesNoOldByteBehind) {
  SecretBuffer buffer("correct horse battery");
  EXPECT_EQ(buffer.view(), "correct horse battery");
  const char* block = buffer.c_str();
  buffer.assign("short");
  EXPECT_EQ(buffer.c_str(), block) << "a shorter text reuses the block";
  EXPECT_EQ(buffer.view(), "short");
  EXPECT_STREQ(buffer.c_str(), "short");
  // 22 is the first text's 21 characters and its terminator; "battery" began at offset 14, beyond
  // the 6 bytes that "short" overwrites.
  EXPECT_FALSE(holds(buffer, 22, "battery")) << "the tail of the longer text is wiped";
  buffer.assign("short!");
  buffer.wipe();
  EXPECT_TRUE(buffer.empty());
  EXPECT_TRUE(std::all_of(block, block + 22, [](char c) { return c == '\0'; }));

  // Growing moves to a new block; the text stays whole and terminated.
  const std::string longer(200, 'x');
  buffer.assign(longer);
  EXPECT_EQ(buffer.view(), longer);
  EXPECT_EQ(buffer.c_str()[200], '\0');
}

TEST(SecretBuffer, WipeStringClearsTheCopy) {
  std::string copy = "a secret long enough to live on the heap";
  const char* bytes = copy.data();
  // Taken before the wipe, which empties the string.
  const std::size_t size = copy.size();
  ornifel_wizard::wipeString(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(std::all_of(bytes, bytes + size, [](char c) { return c == '\0'; })) << "clear() keeps the block";
}

}  // namespace
