// An identity answer as the client reads it.
#include "client/client.h"
#include "fuzz_support.h"

using namespace pendrel_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::onlyClientFailures<FormatError, engine::ArgumentError>([&] {
    const std::string body = decodeUtf8(fuzz_support::bytes(data, size));
    const auto identity = IdentityData::fromJson(objectFromAnswer(body, "identity()"));
    fuzz_support::roundTrips(identity);
    // The text form may reach a log: it must not depend on the crypted password's value.
    const IdentityData other({.realname = identity.realname(),
                              .username = identity.username(),
                              .cryptedPassword = identity.cryptedPassword().empty() ? "" : "$6$other",
                              .hostname = identity.hostname()});
    if (other.toString() != identity.toString()) fuzz_support::fail("the crypted password shows in the text form");
  });
  return 0;
}
