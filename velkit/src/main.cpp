// velkit: the companion program of velkor and karvent.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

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
  velkit::add_model_command(app, exit_status);
  velkit::add_predict_command(app, exit_status);
  velkit::add_merge_command(app, exit_status);
  velkit::add_heavy_command(app, exit_status);
  velkit::add_descriptors_command(app, exit_status);
  // A first word that is no subcommand is named, not taken for a missing one.
  if (argc > 1 && argv[1][0] != '-') {
    std::string names;
    bool known = false;
    for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
      known = known || command->get_name() == argv[1];
      names += (names.empty() ? "" : ", ") + command->get_name();
    }
    if (!known) {
      std::fprintf(stderr, "velkit: '%s' is not a subcommand; the subcommands are %s\n", argv[1],
                   names.c_str());
      return 2;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help prints and ends with 0; every usage error ends with 2, the usual status.
    const int status = app.exit(error);
    return status == 0 ? 0 : 2;
  }
  return exit_status;
}
