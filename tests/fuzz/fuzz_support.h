#pragma once
// Shared by the fuzz targets: what counts as a finding besides the sanitizers' reports.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "client/http_session.h"
#include "client/types.h"
#include "engine/error.h"

namespace fuzz_support {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline std::string bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs `decode`; the failures the client promises (`Allowed...`) are answers it refuses, every
// other exception is a finding.
template <class... Allowed, class Decode>
void onlyClientFailures(Decode&& decode) {
  try {
    decode();
  } catch (const std::exception& error) {
    if ((dynamic_cast<const Allowed*>(&error) || ...)) {
      // The message reaches the log: it never quotes an answer whole.
      if (std::string_view(error.what()).size() > 2000) fail("an error text of " + std::to_string(std::string_view(error.what()).size()) + " bytes");
      return;
    }
    fail(std::string("an exception of another kind left the client: ") + typeid(error).name() + ": " +
         pendrel_client::excerpt(error.what()));
  } catch (...) {
    fail("something that is no std::exception left the client");
  }
}

// What a record read from an answer must do: give the same record back from its own JSON.
template <class Record>
void roundTrips(const Record& record) {
  const std::string json = record.toJson().dump();
  const Record again = Record::fromJson(pendrel_client::parseJson(json));
  if (!(again == record)) fail("a record read back from its own JSON differs: " + pendrel_client::excerpt(json));
  if (again.hash() != record.hash()) fail("equal records hash apart");
  (void)record.toString();
}

}  // namespace fuzz_support
