// Starting kov-server: data folder, database, services, listeners.
#pragma once

#include "app/config.hpp"

namespace kov::app {

// Runs the server until SIGINT/SIGTERM. Throws std::runtime_error with a
// readable message when it cannot start (data folder, database, busy port).
void run_server(const Config& config);

}  // namespace kov::app
