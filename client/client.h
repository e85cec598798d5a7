#pragma once
// The wizard's only way to the installer server: one operation per server resource, JSON over
// HTTP/1.1, every answer other than 200 turned into a PendrelException.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/endpoint.h"
#include "client/http_session.h"
#include "client/types.h"
#include "engine/error.h"
#include "engine/future.h"

namespace pendrel_client {

// A server exchange that did not answer 200.
class PendrelException : public engine::Error {
 public:
  PendrelException(std::string label, int statusCode, std::string responseText);

  const std::string& label() const { return label_; }
  int statusCode() const { return statusCode_; }
  // The whole response body, as the server sent it.
  const std::string& responseText() const { return responseText_; }
  // label + " returned error " + code + "\n" + the response text (with any crypted password
  // masked and cut to its first kExcerptCharacters characters, since this text is what reaches
  // the log); also what().
  std::string toString() const { return what(); }

 private:
  std::string label_;
  int statusCode_;
  std::string responseText_;
};

class PendrelClient {
 public:
  explicit PendrelClient(HttpLimits limits = {});
  ~PendrelClient();
  PendrelClient(const PendrelClient&) = delete;
  PendrelClient& operator=(const PendrelClient&) = delete;

  // Directs every later request to `endpoint`; no connection is made yet.
  void open(const Endpoint& endpoint);
  // Exchanges under way finish, idle connections are closed, later requests fail.
  engine::Future<void> close();
  // Runs before every request that carries what the user typed or chose (the user-name check,
  // identity, locale, settings, reboot); when it fails, the request is not sent.
  void setUserDataGuard(std::function<engine::Future<void>()> guard) { userDataGuard_ = std::move(guard); }

  // The URL of `path` (no leading "/") on the endpoint; engine::StateError before open().
  std::string url(std::string_view path, const QueryParameters& query = {}) const;

  engine::Future<std::string> locale();
  engine::Future<void> setLocale(std::string locale);
  engine::Future<IdentityData> identity();
  engine::Future<void> setIdentity(IdentityData identity);
  engine::Future<UsernameValidation> validateUsername(std::string username);
  engine::Future<Variant> variant();
  engine::Future<WSLConfigurationBase> wslConfigurationBase();
  engine::Future<void> setWslConfigurationBase(WSLConfigurationBase configuration);
  engine::Future<WSLConfigurationAdvanced> wslConfigurationAdvanced();
  engine::Future<void> setWslConfigurationAdvanced(WSLConfigurationAdvanced configuration);
  engine::Future<WSLSetupOptions> wslSetupOptions();
  engine::Future<void> setWslSetupOptions(WSLSetupOptions options);
  // Ends the setup. A server that shuts down without a complete answer is no error; a socket
  // error (nothing listening, connection reset) is.
  engine::Future<void> reboot();

 private:
  std::shared_ptr<HttpSession> session() const;
  engine::Future<std::string> get(std::string_view path, std::string label);
  engine::Future<nlohmann::json> getJson(std::string_view path, std::string label);
  engine::Future<void> post(std::string_view path, std::string body, std::string label);
  // A record read from `path`, and one posted to it with its JSON in the label.
  template <class Record>
  engine::Future<Record> load(std::string_view path, std::string label);
  template <class Record>
  engine::Future<void> save(std::string_view path, const Record& record, std::string_view operation);

  HttpLimits limits_;
  std::optional<Endpoint> endpoint_;
  std::shared_ptr<HttpSession> session_;
  bool closed_ = false;
  std::function<engine::Future<void>()> userDataGuard_;
};

// How the operations read the body of a 200 answer (valid UTF-8 by then). Every failure is one of
// the client's kinds: FormatError when the parser refuses the text, JsonTypeError or
// engine::ArgumentError when the value is not the record or name asked for, engine::StateError
// for a variant that matches no member.
std::string localeFromAnswer(std::string body);
Variant variantFromAnswer(std::string body);
UsernameValidation usernameValidationFromAnswer(std::string body);
// The answer as a JSON object; `label` names the operation in the error.
nlohmann::json objectFromAnswer(const std::string& body, const std::string& label);

// Replaces the value of every "crypted_password" member in a JSON text with "<hidden>"; any other
// text is kept as it is. For texts on their way to the log.
std::string maskSecrets(std::string text);

}  // namespace pendrel_client
