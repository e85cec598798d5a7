// A variant answer: a member's lower-case name, or no matching element.
#include "client/client.h"
#include "fuzz_support.h"

using namespace pendrel_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::onlyClientFailures<FormatError, engine::StateError>([&] {
    const Variant variant = variantFromAnswer(decodeUtf8(fuzz_support::bytes(data, size)));
    if (VariantString::fromString(VariantString::toVariantString(variant)) != variant)
      fuzz_support::fail("a variant does not survive its own name");
  });
  return 0;
}
