// A status answer as the readiness wait and the status monitor read it.
#include "client/status_monitor.h"
#include "fuzz_support.h"

using namespace pendrel_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::onlyClientFailures<FormatError, engine::ArgumentError>([&] {
    const auto status = ApplicationStatus::fromJson(parseJson(decodeUtf8(fuzz_support::bytes(data, size))));
    fuzz_support::roundTrips(status);
    (void)isBusy(status);
    if (status.error()) fuzz_support::roundTrips(*status.error());
  });
  return 0;
}
