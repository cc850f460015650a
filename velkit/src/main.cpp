// velkit: the companion program of velkor and karvent.
#include <CLI/CLI.hpp>

#include "commands/commands.h"

int main(int argc, char** argv) {
  CLI::App app{
      "velkit: the companion program of velkor and karvent (descriptor tables, validation, "
      "sharded searches, descriptors from Gaussian logs)"};
  app.set_version_flag("--version", std::string("velkit ") + VELKIT_VERSION);
  app.require_subcommand(1);
  int exit_status = 0;
  velkit::add_import_command(app, exit_status);
  velkit::add_validate_command(app, exit_status);
  velkit::add_merge_command(app, exit_status);
  velkit::add_heavy_command(app, exit_status);
  velkit::add_descriptors_command(app, exit_status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help prints and ends with 0; every usage error ends with 2, the usual status.
    const int status = app.exit(error);
    return status == 0 ? 0 : 2;
  }
  return exit_status;
}
