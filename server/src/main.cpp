// kov-server: the auth, storage, AI, statistics and notifications services of
// Kov in one program.
#include <iostream>

#include "app/app.hpp"
#include "app/commands.hpp"
#include "app/config.hpp"

// Exit codes are 0 for a normal end, help or version, 2 for a command line that cannot be parsed
// and 1 when the server throws; a command's own result is returned as it is.
int main(int argc, char** argv) {
    using namespace kov::app;
    // Checked before parsing, so a command's arguments do not reach parse_command_line.
    if (is_command(argc, argv)) return run_command(argc, argv);
    CommandLine command_line;
    try {
        command_line = parse_command_line(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "kov-server: " << error.what() << "\n\n" << usage_text();
        return 2;
    }
    if (command_line.action == Action::help) {
        std::cout << usage_text();
        return 0;
    }
    if (command_line.action == Action::version) {
        std::cout << "kov-server " << KOV_VERSION << "\n";
        return 0;
    }
    try {
        run_server(command_line.config);
    } catch (const std::exception& error) {
        std::cerr << "kov-server: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
