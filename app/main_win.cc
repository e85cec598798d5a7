#include "app/main_win.h"

#include <gtkmm.h>

#include "app/args_common.h"
#include "engine/binding.h"

namespace setup_app {

engine::Future<void> main(std::vector<std::string> arguments) {
  engine::Binding::ensureInitialized();
  const ArgResults options = parseCommandLine(arguments, [](ArgParser& parser) {
    addCommonCliOptions(parser);
    addDistroNameOption(parser);
  });
  (void)options;
  // Until the variant is known the window shows nothing.
  static Gtk::Box* root = Gtk::make_managed<Gtk::Box>();
  engine::Binding::instance().runApp(*root);
  co_return;
}

}  // namespace setup_app
