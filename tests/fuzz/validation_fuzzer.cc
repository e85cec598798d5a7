// A user-name check's answer: a member's exact name, or an unknown one.
#include "client/client.h"
#include "fuzz_support.h"

using namespace pendrel_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::onlyClientFailures<FormatError, engine::ArgumentError>([&] {
    const UsernameValidation result = usernameValidationFromAnswer(decodeUtf8(fuzz_support::bytes(data, size)));
    if (enumFromName<UsernameValidation>(enumName(result)) != result)
      fuzz_support::fail("a user-name check does not survive its own name");
  });
  return 0;
}
