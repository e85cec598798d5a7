#pragma once
// The model of a settings page: loads one settings record from the installer server, lets the
// user edit its fields, and saves it whole. `Fields` are the members of `Record::Changes` that
// the user can edit; what the user has changed survives a load that answers late.

#include <memory>

#include "client/client.h"
#include "engine/future.h"
#include "wizard/page_model.h"

namespace setup_app {

template <class Record, auto... Fields>
class SettingsModel : public ornifel_wizard::PageModel {
 public:
  using Changes = typename Record::Changes;
  using Client = pendrel_client::PendrelClient;

  const Record& configuration() const { return configuration_; }

 protected:
  // `get` and `set` are the client's calls for the record.
  SettingsModel(std::shared_ptr<Client> client, engine::Future<Record> (Client::*get)(),
                engine::Future<void> (Client::*set)(Record))
      : client_(std::move(client)), get_(get), set_(set) {}

  // Applies the user's change and keeps it over later loads.
  void edit(const Changes& change) {
    ((change.*Fields ? void(userChanges_.*Fields = change.*Fields) : void()), ...);
    setConfiguration(configuration_.copyWith(change));
  }

  // Replaces the held record with the server's, except what the user has already changed; a
  // failure leaves the record as it was.
  engine::Future<void> loadRecord() {
    auto self = shared_from_this();
    engine::Future<Record> answer = ((*client_).*get_)();
    const Record loaded = co_await answer;
    setConfiguration(loaded.copyWith(userChanges_));
  }

  // Sends the held record; completes once the server has accepted it.
  engine::Future<void> saveRecord() {
    auto self = shared_from_this();
    engine::Future<void> saved = ((*client_).*set_)(configuration_);
    co_await saved;
  }

 private:
  void setConfiguration(Record configuration) {
    if (configuration == configuration_) return;
    configuration_ = std::move(configuration);
    notifyListeners();
  }

  std::shared_ptr<Client> client_;
  engine::Future<Record> (Client::*get_)();
  engine::Future<void> (Client::*set_)(Record);
  Record configuration_;
  Changes userChanges_;
};

}  // namespace setup_app
