#include "wizard/utils/string.h"

#include <gtest/gtest.h>

namespace {

TEST(Sanitize, Cases) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"--a  b--", "a-b"},
      {"Ana-María", "Ana-Mar-a"},
      {"", ""},
      {"John Smith", "John-Smith"},
      {"---", ""},
      {"日本語", ""},  // nothing but non-ASCII letters
      {"Zoë 😀 O'Neil", "Zo-O-Neil"},
      {"a_b.c", "a-b-c"},
      {"user42", "user42"},
      {"-x-", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ornifel_wizard::sanitize(c.input), c.expected) << c.input;
  }
}

}  // namespace
