#pragma once
// Reading the installer server's locale.

#include <memory>
#include <string_view>

#include "client/client.h"
#include "engine/future.h"
#include "localizations/locale.h"

namespace ornifel_wizard {

// A POSIX locale text ("en_US.UTF-8", "sr_RS@latin", "C") as a locale; the language is "C"
// when the text has none.
ornifel_localizations::Locale parseLocale(std::string_view text);

// Whether the server already has a language other than "C".
engine::Future<bool> isLocaleSet(std::shared_ptr<pendrel_client::PendrelClient> client);

}  // namespace ornifel_wizard
