// A locale answer: any text that is valid UTF-8 is read as a locale, so nothing may fail.
#include "client/client.h"
#include "fuzz_support.h"

using namespace pendrel_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body;
  try {
    body = decodeUtf8(fuzz_support::bytes(data, size));
  } catch (const FormatError&) {
    return 0;
  }
  fuzz_support::onlyClientFailures<>([&] {
    const std::string locale = localeFromAnswer(body);
    if (locale.size() > body.size()) fuzz_support::fail("the locale is longer than the answer");
  });
  return 0;
}
