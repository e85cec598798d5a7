#include "app/launch_values.h"

#include "app/app_model.h"

#include "app/args_common.h"

namespace setup_app {

LaunchValues LaunchValues::fromOptions(const ArgResults& results) {
  LaunchValues values;
  values.live = isLiveRun(results);
  values.reconfigure = results.flag("reconfigure");
  values.distroName = results.option("distro-name").value_or("");
  values.extraServerArgs = serverArgsFromOptions(results);
  if (!values.live && values.reconfigure) values.serverEnvironment["DRYRUN_RECONFIG"] = "true";
  // A given initial route only switches the slides off; which route it names does not matter.
  if (!values.reconfigure && !results.option("initial-route"))
    values.routeOverride = routes::kInstallationSlides;
  return values;
}

std::vector<std::string> serverCommand(std::uint16_t port) {
  return {"/usr/libexec/wsl-setup", "--server-only", "--tcp-port=" + std::to_string(port)};
}

}  // namespace setup_app
