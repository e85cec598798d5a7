// A program made of the installer-server client alone (see CMakeLists.txt).
#include <iostream>

#include "client/client.h"
#include "client/endpoint.h"

int main() {
  pendrel_client::PendrelClient client;
  client.open(pendrel_client::Endpoint::localhost(49152));
  std::cout << client.url("meta/status") << "\n";
  return 0;
}
