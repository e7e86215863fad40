// The subcommands of kov-server that work on a data folder without a browser:
// backup, restore, backups, export and import.
#pragma once

namespace kov::app {

// True when the first argument names a subcommand.
bool is_command(int argc, const char* const* argv);

// Runs the subcommand; the exit code (0 done, 1 failed, 2 bad usage).
int run_command(int argc, const char* const* argv);

}  // namespace kov::app
