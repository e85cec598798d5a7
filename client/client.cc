/*
 * Turns each client operation into an HTTP exchange with the server set by open() and its answer
 * into a typed value. Most reads run through get(), exchange() and receive(), which checks
 * encoding and status before the text is parsed. Requests that carry user data take their session
 * first, then wait for the guard, and are sent after it. open() has to come before the operations,
 * and close() is final: a session opened afterwards starts out closed.
 */
#include "client/client.h"

#include <algorithm>
#include <utility>

#include "logger/logger.h"

namespace pendrel_client {
namespace {

using ornifel_logger::Logger;
using ornifel_logger::LogLevel;

const Logger& log() {
  static const Logger logger("pendrel_client");
  return logger;
}

constexpr std::size_t kLoggedBodyCharacters = 1200;

// The first `count` characters of valid UTF-8 text, or all of it; whether it was cut.
bool cutToCharacters(std::string& text, std::size_t count) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on the
  // first byte of the character after the last one kept. With "aéb" (four bytes) and a count of 2,
  // the count is reached at byte 3 and "aé" remains. Text of exactly `count` characters is left
  // whole and gives false.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == count) {
      text.resize(i);
      return true;
    }
  }
  return false;
}

std::string formatResponseLog(const std::string& label, const std::string& body) {
  // The whole body is masked first, so the limit counts characters of the masked text; the three
  // dots come on top of it.
  std::string text = maskSecrets(body);
  if (cutToCharacters(text, kLoggedBodyCharacters)) text += "...";
  return "==> " + label + " " + text;
}

std::string receive(const std::string& label, HttpResponse response) {
  // Decoding precedes the status check because the text is used on both paths, in the exception
  // and as the result. Bytes that are not UTF-8 raise FormatError whatever the status.
  std::string text = decodeUtf8(std::move(response.body));
  // Only 200 passes: a 204 throws too, and so does a redirect, which the session does not follow.
  if (response.status != 200)
    throw PendrelException(label, static_cast<int>(response.status), std::move(text));
  if (log().isEnabled(LogLevel::debug)) log().debug(formatResponseLog(label, text));
  return text;
}

// The guard's check, or nothing to wait for without one.
engine::Future<void> guardUserData(const std::function<engine::Future<void>()>& guard) {
  if (!guard) return engine::Future<void>::value();
  return guard();
}

// The parameters are taken by value so that the coroutine owns them across its suspension, when
// the caller's own objects may be gone.
engine::Future<std::string> exchange(std::shared_ptr<HttpSession> session, HttpRequest request,
                                     std::string label) {
  // Logged before the send, which moves the request away.
  if (log().isEnabled(LogLevel::debug)) log().debug(request.method + " " + request.url);
  auto answered = session->send(std::move(request));
  HttpResponse response = co_await answered;
  co_return receive(label, std::move(response));
}

// One double quote at each end, where there is one.
std::string unquote(std::string text) {
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  // Emptiness is tested again because a text of one lone quote is already used up by the line
  // above, and back() needs a character.
  if (!text.empty() && text.back() == '"') text.pop_back();
  return text;
}

// Compact JSON with non-ASCII written as itself. A text in it that is not valid UTF-8 has no JSON
// form: rather than send something else than was asked for, the operation fails before sending.
template <class Json>
std::string dumpJson(const Json& json, std::string_view operation) {
  try {
    return json.dump();
  } catch (const typename Json::type_error& error) {
    throw engine::ArgumentError(std::string(operation) + ": a text is not valid UTF-8 (" + error.what() + ")");
  }
}

std::string jsonString(const std::string& text, std::string_view operation) {
  return dumpJson(nlohmann::json(text), operation);
}

// An answer that is a JSON string is read as one; servers that answer a bare or half-quoted
// text are read by `fallback`.
template <class Fallback>
std::string stringAnswer(std::string body, Fallback fallback) {
  // Valid JSON of another type also goes to the fallback, with its raw text: "abc" in quotes is
  // read as a JSON string, while a bare abc (not JSON) and a bare 12 (a number) are both handed
  // over unchanged.
  const auto json = tryParseJson(body);
  if (json && json->is_string()) return json->get<std::string>();
  return fallback(std::move(body));
}

}  // namespace

std::string localeFromAnswer(std::string body) {
  return stringAnswer(std::move(body), [](std::string bare) {
    // Removes quotes anywhere in the text, not just at the ends as unquote() does.
    std::erase(bare, '"');
    return bare;
  });
}

Variant variantFromAnswer(std::string body) {
  return VariantString::fromString(stringAnswer(std::move(body), unquote));
}

UsernameValidation usernameValidationFromAnswer(std::string body) {
  return enumFromName<UsernameValidation>(stringAnswer(std::move(body), unquote));
}

// Text that is no JSON fails in parseJson() with FormatError. JSON of another type, null included,
// fails here: for [1] the message says "not a JSON object but array: [1]". The body is masked
// before it is shortened, as the message may be logged.
nlohmann::json objectFromAnswer(const std::string& body, const std::string& label) {
  nlohmann::json json = parseJson(body);
  if (!json.is_object()) {
    throw JsonTypeError(label + ": the answer is not a JSON object but " + std::string(json.type_name()) + ": " +
                        excerpt(maskSecrets(body)));
  }
  return json;
}

// Scans the text instead of parsing it, so it also works on bodies that are cut off or are not
// JSON. Each pass finds the quoted name, a colon and an opening quote, with blanks allowed between
// them, then replaces what lies up to the closing quote. {"crypted_password": "a\"b"} becomes
// {"crypted_password": "<hidden>"}: the backslash skips two characters, so the escaped quote does
// not end the value.
std::string maskSecrets(std::string text) {
  static constexpr std::string_view kMember = "\"crypted_password\"";
  static constexpr std::string_view kMask = "<hidden>";
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t pos = 0;
  while ((pos = text.find(kMember, pos)) != std::string::npos) {
    std::size_t i = pos + kMember.size();
    while (i < text.size() && isBlank(text[i])) ++i;
    // Without a colon the match is a value and not a member name; the search goes on behind it.
    if (i >= text.size() || text[i] != ':') {
      pos = i;
      continue;
    }
    ++i;
    while (i < text.size() && isBlank(text[i])) ++i;
    // A value that is not a string, such as null, stays as it is.
    if (i >= text.size() || text[i] != '"') {
      pos = i;
      continue;
    }
    const std::size_t start = ++i;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    // A backslash as the last character moves i one past the end, so the end is clamped. A value
    // with no closing quote is masked to the end of the text.
    const std::size_t end = std::min(i, text.size());
    if (end > start) text.replace(start, end - start, kMask);
    // Continues behind the mask, at the closing quote. An empty value was not replaced, so there
    // is no mask to step over.
    pos = start + (end > start ? kMask.size() : 0);
  }
  return text;
}

// The base class is initialised before the members, so the message is built while label and
// responseText still hold their text; only then are they moved. Masking affects the message alone,
// and responseText() keeps the original body.
PendrelException::PendrelException(std::string label, int statusCode, std::string responseText)
    : engine::Error(label + " returned error " + std::to_string(statusCode) + "\n" +
                    excerpt(maskSecrets(responseText))),
      label_(std::move(label)),
      statusCode_(statusCode),
      responseText_(std::move(responseText)) {}

PendrelClient::PendrelClient(HttpLimits limits) : limits_(limits) {}

// Exchanges under way hold their own reference to the session and may finish after the client is
// gone.
PendrelClient::~PendrelClient() {
  if (session_) session_->close();
}

void PendrelClient::open(const Endpoint& endpoint) {
  log().info("Opening socket to " + endpoint.toString());
  if (session_) session_->close();
  endpoint_ = endpoint;
  session_ = std::make_shared<HttpSession>(endpoint, limits_);
  // closed_ is not reset, so opening after close() gives a session that refuses requests instead
  // of reviving the client.
  if (closed_) session_->close();
}

engine::Future<void> PendrelClient::close() {
  log().info("Closing socket to " + (endpoint_ ? endpoint_->toString() : std::string("null")));
  // Set even when there is no session yet, for a later open() to see. Nothing is awaited here, so
  // exchanges may still be running when this completes.
  closed_ = true;
  if (session_) session_->close();
  co_return;
}

std::string PendrelClient::url(std::string_view path, const QueryParameters& query) const {
  if (!endpoint_) throw engine::StateError("The client has no endpoint: it was not opened");
  return buildUrl(endpoint_->authority(), path, query);
}

std::shared_ptr<HttpSession> PendrelClient::session() const {
  if (!endpoint_) throw engine::StateError("The client has no endpoint: it was not opened");
  return session_;
}

// The helpers below and every operation use `this` only before their first suspension, so an
// answer that arrives late touches nothing of the client.

engine::Future<std::string> PendrelClient::get(std::string_view path, std::string label) {
  return exchange(session(), HttpRequest{.method = "GET", .url = url(path), .json = true}, std::move(label));
}

engine::Future<nlohmann::json> PendrelClient::getJson(std::string_view path, std::string label) {
  // The label is copied, since it is needed again for the error once the answer is there.
  auto answered = get(path, label);
  const std::string text = co_await answered;
  co_return objectFromAnswer(text, label);
}

// Every post carries what the user typed or chose.
engine::Future<void> PendrelClient::post(std::string_view path, std::string body, std::string label) {
  // Posts set values, so sending one twice is harmless: it may reuse a kept-alive connection.
  HttpRequest request{
      .method = "POST", .url = url(path), .body = std::move(body), .json = true, .idempotent = true};
  // Session and URL are fixed before the guard is awaited. If open() is called meanwhile, the
  // request does not move to the new endpoint: the old session is closed by then and refuses it.
  auto session = this->session();
  auto guarded = guardUserData(userDataGuard_);
  co_await guarded;
  auto answered = exchange(std::move(session), std::move(request), std::move(label));
  co_await answered;
}

template <class Record>
engine::Future<Record> PendrelClient::load(std::string_view path, std::string label) {
  auto answered = getJson(path, std::move(label));
  co_return Record::fromJson(co_await answered);
}

template <class Record>
engine::Future<void> PendrelClient::save(std::string_view path, const Record& record, std::string_view operation) {
  // `record` refers to a parameter of the calling setter, which ends when that setter returns. All
  // that is needed from it is therefore copied into `json` before the first suspension; using it
  // after co_await would read a dead object.
  const std::string json = dumpJson(record.toJson(), operation);
  auto posted = post(path, json, std::string(operation) + "(" + json + ")");
  co_await posted;
}

engine::Future<std::string> PendrelClient::locale() {
  auto answered = get("locale", "locale()");
  std::string text = co_await answered;
  co_return localeFromAnswer(std::move(text));
}

engine::Future<void> PendrelClient::setLocale(std::string locale) {
  // The body is a JSON string, quotes included: de is sent as "de" and labelled setLocale("de").
  const std::string body = jsonString(locale, "setLocale");
  auto posted = post("locale", body, "setLocale(" + body + ")");
  co_await posted;
}

engine::Future<IdentityData> PendrelClient::identity() { return load<IdentityData>("identity", "identity()"); }

engine::Future<void> PendrelClient::setIdentity(IdentityData identity) {
  auto json = identity.toJson();
  // The body is serialised before the erase, so the server gets the member and only the label
  // lacks it. Labels go into log lines and error messages without passing through maskSecrets().
  const std::string body = dumpJson(json, "setIdentity");
  json.erase("crypted_password");
  auto posted = post("identity", body, "setIdentity(" + dumpJson(json, "setIdentity") + ")");
  co_await posted;
}

engine::Future<UsernameValidation> PendrelClient::validateUsername(std::string username) {
  // The name check is addressed to "localhost"; the connection still goes to the endpoint.
  auto session = this->session();
  // The query value is the name's JSON text, percent-encoded.
  const std::string name = jsonString(username, "validateUsername");
  HttpRequest request{.method = "GET",
                      .url = buildUrl("localhost", "identity/validate_username", {{"username", name}}),
                      .json = true};
  auto guarded = guardUserData(userDataGuard_);
  co_await guarded;
  auto answered = exchange(std::move(session), std::move(request), "identity/validate_username()");
  std::string text = co_await answered;
  co_return usernameValidationFromAnswer(std::move(text));
}

engine::Future<Variant> PendrelClient::variant() {
  auto answered = get("meta/client_variant", "variant()");
  std::string text = co_await answered;
  co_return variantFromAnswer(std::move(text));
}

engine::Future<WSLConfigurationBase> PendrelClient::wslConfigurationBase() {
  return load<WSLConfigurationBase>("wslconfbase", "wslconfbase()");
}

engine::Future<void> PendrelClient::setWslConfigurationBase(WSLConfigurationBase configuration) {
  return save("wslconfbase", configuration, "setWslconfbase");
}

engine::Future<WSLConfigurationAdvanced> PendrelClient::wslConfigurationAdvanced() {
  return load<WSLConfigurationAdvanced>("wslconfadvanced", "wslconfadvanced()");
}

engine::Future<void> PendrelClient::setWslConfigurationAdvanced(WSLConfigurationAdvanced configuration) {
  return save("wslconfadvanced", configuration, "setWslconfadvanced");
}

engine::Future<WSLSetupOptions> PendrelClient::wslSetupOptions() {
  return load<WSLSetupOptions>("wslsetupoptions", "wslsetupoptions()");
}

engine::Future<void> PendrelClient::setWslSetupOptions(WSLSetupOptions options) {
  return save("wslsetupoptions", options, "setWslSetupOptions");
}

engine::Future<void> PendrelClient::reboot() {
  auto session = this->session();
  // The server answers once it is done, however long that takes.
  HttpRequest request{.method = "POST",
                      .url = url("shutdown", {{"mode", "\"REBOOT\""}, {"immediate", "false"}}),
                      .json = true,
                      .timed = false};
  auto guarded = guardUserData(userDataGuard_);
  co_await guarded;
  // sendHead() bypasses exchange(), so the request is logged here.
  if (log().isEnabled(LogLevel::debug)) log().debug(request.method + " " + request.url);
  auto answered = session->sendHead(std::move(request));
  try {
    co_await answered;
  } catch (const engine::GioError& error) {
    // A server that is shutting down may close the connection before it answers.
    if (!isProtocolFailure(error)) throw;
  }
}

}  // namespace pendrel_client
