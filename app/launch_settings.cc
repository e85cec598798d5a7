/*
 * Turns the entry's command line into the run's LaunchSettings in two steps, parsing and then
 * deriving, and builds the command line of the installer server. The derived values rest on the
 * options registered while parsing, so an option read in the second step has to be added in the
 * first.
 */
#include "app/launch_settings.h"

#include "app/app_model.h"

namespace setup_app {

ArgResults parseEntryArguments(const std::vector<std::string>& arguments, const CommandLineIo& io) {
  return parseCommandLine(
      arguments,
      [](ArgParser& parser) {
        addCommonCliOptions(parser);
        addDistroNameOption(parser);
      },
      io);
}

LaunchSettings launchSettingsFrom(const ArgResults& results, const std::string& appName) {
  LaunchSettings settings;
  settings.logLevel = results.option("log-level");
  settings.logPath = _resolveLogPath(results.option("log-file"), appName);
  settings.live = isLiveRun(results);
  settings.reconfigure = results.flag("reconfigure");
  // An absent option and an empty one give the same empty name.
  settings.distroName = results.option("distro-name").value_or("");
  settings.extraServerArgs = serverArgsFromOptions(results);
  // Set just for a reconfigure run that is not live.
  if (!settings.live && settings.reconfigure) settings.serverEnvironment["DRYRUN_RECONFIG"] = "true";
  // A given initial route only switches the slides off; which route it names does not matter.
  if (!settings.reconfigure && !results.option("initial-route"))
    settings.routeOverride = routes::kInstallationSlides;
  return settings;
}

LaunchSettings readLaunchSettings(const std::vector<std::string>& arguments, const CommandLineIo& io) {
  return launchSettingsFrom(parseEntryArguments(arguments, io), io.appName);
}

std::vector<std::string> serverCommand(std::uint16_t port) {
  return {"/usr/libexec/wsl-setup", "--server-only", "--tcp-port=" + std::to_string(port)};
}

}  // namespace setup_app
