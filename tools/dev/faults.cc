/*
 * Turns short text rules into fault records and, request by request, picks the fault that applies.
 * parseFaultList cuts a list into rules and hands each to parseFaultRule, which throws at the
 * first part it cannot accept, so one bad rule rejects the whole list. FaultPlan keeps the parsed
 * rules in the order they were added. Its onRequest both counts and chooses, so it must be called
 * exactly once for each incoming request.
 */
#include "tools/dev/faults.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace dev_server {
namespace {

constexpr std::string_view kForm =
    "expected [METHOD]PATH:KIND[:N], KIND one of 500, 204, garbage, notjson, list, close, hang, "
    "mute, slow:SECONDS, die, deep, bignum, endless";

struct KindName {
  std::string_view name;
  FaultKind kind;
};
constexpr KindName kKinds[] = {
    {"500", FaultKind::status500},   {"204", FaultKind::status204}, {"garbage", FaultKind::garbage},
    {"notjson", FaultKind::notJson}, {"list", FaultKind::list},     {"close", FaultKind::close},
    {"hang", FaultKind::hang},       {"slow", FaultKind::slow},     {"die", FaultKind::die},
    {"deep", FaultKind::deep},       {"bignum", FaultKind::bignum}, {"endless", FaultKind::endless},
    {"mute", FaultKind::mute},
};

std::vector<std::string_view> splitAtColons(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t begin = 0;;) {
    const auto colon = text.find(':', begin);
    // Empty fields are kept so that the caller can reject them: "/a:500:" gives "/a", "500" and
    // "".
    fields.push_back(text.substr(begin, colon == std::string_view::npos ? colon : colon - begin));
    if (colon == std::string_view::npos) return fields;
    begin = colon + 1;
  }
}

}  // namespace

FaultRule parseFaultRule(std::string_view spec) {
  FaultRule rule;
  rule.spec = std::string(spec);
  auto fail = [&](std::string_view why) -> std::invalid_argument {
    return std::invalid_argument("fault \"" + rule.spec + "\": " + std::string(why));
  };

  const auto slash = spec.find('/');
  if (slash == std::string_view::npos) throw fail("the path must start with \"/\"; " + std::string(kForm));
  const std::string_view method = spec.substr(0, slash);
  if (!std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    throw fail("a method before the path is written in capitals, such as POST/identity");
  }
  // all_of holds for an empty range, so "/identity:500" passes the check above and leaves the
  // method unset.
  if (!method.empty()) rule.method = std::string(method);

  // The path ends at the first colon; "slow" is the one kind that takes an argument, so the
  // field after "slow" is always its seconds and the one after that is N.
  const auto fields = splitAtColons(spec.substr(slash));
  if (fields.size() < 2 || fields[1].empty()) throw fail(kForm);
  rule.path = std::string(fields[0]);
  const auto* kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [&](const KindName& k) { return k.name == fields[1]; });
  if (kind == std::end(kKinds))
    throw fail("unknown fault \"" + std::string(fields[1]) + "\"; " + std::string(kForm));
  rule.kind = kind->kind;

  // Index of the field that may hold N. "/meta/status:slow:1.5:3" splits into four fields: the
  // delay becomes 1500 ms, next moves to 3, and the last field gives nth = 3.
  std::size_t next = 2;
  if (rule.kind == FaultKind::slow) {
    if (fields.size() < 3) throw fail("slow needs its delay: slow:SECONDS");
    const std::string seconds(fields[2]);
    char* rest = nullptr;
    const double value = std::strtod(seconds.c_str(), &rest);
    // Written as a negation so that NaN, which strtod accepts and which fails every ordering test,
    // is refused too.
    if (seconds.empty() || *rest != '\0' || !(value >= 0) || value > 86400) {
      throw fail("\"" + seconds + "\" is not a delay in seconds (0 to 86400)");
    }
    rule.delay = std::chrono::milliseconds(static_cast<long>(value * 1000));
    next = 3;
  }
  if (fields.size() > next + 1) throw fail(kForm);
  if (fields.size() == next + 1) {
    const std::string_view n = fields[next];
    // Nine digits at most keep the value within 32 bits, and the digit test keeps out the signs
    // and blanks that strtoul would take.
    const bool digits = !n.empty() && n.size() <= 9 &&
                        std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
    const unsigned value =
        digits ? static_cast<unsigned>(std::strtoul(std::string(n).c_str(), nullptr, 10)) : 0;
    if (value == 0) throw fail("N must be a whole number from 1 (the Nth matching request)");
    rule.nth = value;
  }
  return rule;
}

std::vector<FaultRule> parseFaultList(std::string_view list) {
  std::vector<FaultRule> rules;
  constexpr std::string_view separators = " \t\n,";
  for (std::size_t begin = list.find_first_not_of(separators); begin != std::string_view::npos;
       begin = list.find_first_not_of(separators, begin)) {
    // The last rule has no separator after it, so npos is clamped to the end of the list.
    const auto end = std::min(list.find_first_of(separators, begin), list.size());
    rules.push_back(parseFaultRule(list.substr(begin, end - begin)));
    begin = end;
  }
  return rules;
}

void FaultPlan::add(std::vector<FaultRule> rules) {
  for (auto& rule : rules) rules_.push_back(std::move(rule));
}

const FaultRule* FaultPlan::onRequest(std::string_view method, std::string_view path) {
  const FaultRule* fired = nullptr;
  // With "/a:close:2" before "/a:500", request 1 gets 500, request 2 close and request 3 500
  // again. The loop runs on after a match because later rules must still count the request.
  for (auto& rule : rules_) {
    if (rule.path != path || (rule.method && *rule.method != method)) continue;
    ++rule.seen;
    if (!fired && (!rule.nth || *rule.nth == rule.seen)) fired = &rule;
  }
  // Points into rules_, so it holds only until the next add, which may move the elements.
  return fired;
}

}  // namespace dev_server
