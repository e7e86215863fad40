// Which database the HTTP tests' servers keep their data in. A plain run uses
// SQLite in each server's data folder; a run with KOV_TEST_ENGINE=postgres
// gives each server (or group of nodes) a fresh database of one throwaway
// PostgreSQL cluster, so the same contract tests check both engines.
#pragma once

#include <string>
#include <vector>

namespace kov::test {

// How to start a kov-server on a database of its own.
struct ServerDatabase {
    std::vector<std::string> args;  // command-line arguments
    std::vector<std::string> env;   // NAME=VALUE entries
};

// True in a run against PostgreSQL.
bool postgres_run();

// A token key every node of one database shares.
std::string shared_token_key();

// A fresh PostgreSQL database in the shared cluster (for tests of several
// nodes, whatever the run): its --database argument and the token key.
ServerDatabase fresh_postgres_database();

// The database of the run's engine: nothing to add for SQLite, a fresh
// PostgreSQL database otherwise.
ServerDatabase fresh_database();

}  // namespace kov::test
