// A settings answer as the client reads it: the same body as each of the three settings records.
#include "client/client.h"
#include "fuzz_support.h"

using namespace pendrel_client;

template <class Record>
void read(const std::string& body) {
  fuzz_support::onlyClientFailures<FormatError, engine::ArgumentError>([&] {
    const auto record = Record::fromJson(objectFromAnswer(body, "settings()"));
    fuzz_support::roundTrips(record);
  });
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body;
  try {
    body = decodeUtf8(fuzz_support::bytes(data, size));
  } catch (const FormatError&) {
    return 0;
  }
  read<WSLConfigurationBase>(body);
  read<WSLConfigurationAdvanced>(body);
  read<WSLSetupOptions>(body);
  return 0;
}
