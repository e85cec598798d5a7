#pragma once
// Faults that the development server injects into its answers, so that the wizard can be tried
// against a misbehaving installer server: "[METHOD]PATH:KIND[:N]", for example
// "/identity:500", "POST/identity:close:2" or "/meta/status:slow:1.5:3".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev_server {

enum class FaultKind {
  status500,  // "500": a refusal as the real server words it (text body, x-error-report header)
  status204,  // "204": no content
  garbage,    // bytes that are not UTF-8, as a JSON answer
  notJson,    // text that is not JSON, as a JSON answer
  list,       // a JSON list where a record or a text belongs
  close,      // the connection closed without an answer
  hang,       // never answered
  mute,       // the connection closed without an answer, and no request answered from then on
  slow,       // the normal answer, late
  die,        // the server process ends at once
  deep,       // JSON nested 100,000 deep, as a JSON answer
  bignum,     // JSON with a number no double can hold (1e400), as a JSON answer
  endless,    // a JSON answer whose body never ends (chunked, until the client hangs up)
};

struct FaultRule {
  std::string spec;                   // as written
  std::optional<std::string> method;  // none: every method counts
  std::string path;
  FaultKind kind = FaultKind::status500;
  std::chrono::milliseconds delay{0};  // slow only
  std::optional<unsigned> nth;         // none: every matching request
  unsigned seen = 0;                   // matching requests so far
};

// Throws std::invalid_argument with a message that names the rule.
FaultRule parseFaultRule(std::string_view spec);
// Rules separated by blanks or commas (the form of the environment variable).
std::vector<FaultRule> parseFaultList(std::string_view list);

class FaultPlan {
 public:
  void add(std::vector<FaultRule> rules);
  bool empty() const { return rules_.empty(); }

  // Counts the request against every rule it matches; the first rule (in the order given)
  // whose turn it is gives the fault.
  const FaultRule* onRequest(std::string_view method, std::string_view path);

 private:
  std::vector<FaultRule> rules_;
};

}  // namespace dev_server
