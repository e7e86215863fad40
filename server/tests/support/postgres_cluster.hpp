// A throwaway PostgreSQL cluster for tests: its own temporary folder, trust
// authentication for the superuser role `kov`, listening on a free loopback
// port. It is stopped and its folder removed when the object is destroyed, or
// soon after the test process dies in any other way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kov::test {

class PostgresCluster {
public:
    // Whether the server programs are installed (and, when running as root,
    // whether they can be run as the `postgres` system user).
    static bool available();
    // One cluster per test process, started on first use and stopped at exit.
    static PostgresCluster& shared();

    // Whether a commit waits for the disk: tests need no durability, benchmarks
    // measure the real cost.
    enum class Commits { unsynced, synced };

    // Creates and starts the cluster; throws with the tools' output when that fails.
    explicit PostgresCluster(Commits commits = Commits::unsynced);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    std::uint16_t port() const { return port_; }
    // The server's main process; every connection is served by a child of it.
    pid_t server_pid() const;
    const std::filesystem::path& folder() const { return folder_; }
    // The connection URL of `database` for the `kov` role; the name must be a valid database name.
    std::string url(const std::string& database) const;
    // Creates an empty database; names are [a-z0-9_]+ (at most 63 characters), anything else throws.
    void create_database(const std::string& name);
    // Restarts the server as an administrator would (`pg_ctl restart -m fast`):
    // every connection is ended; returns once it accepts connections again.
    void restart();
    // Runs `sql` through psql on `database` and returns its unaligned output; throws when psql fails.
    std::string query(const std::string& database, const std::string& sql) const;

private:
    // A child process that stops the cluster and removes its folder once the
    // pipe it waits on closes: when this object is destroyed, or when the
    // test process dies without running destructors. A forked copy of the
    // test process that exits leaves the cluster alone.
    class Reaper {
    public:
        Reaper(const std::vector<std::string>& stop_command, const std::filesystem::path& folder);
        ~Reaper();
        Reaper(const Reaper&) = delete;
        Reaper& operator=(const Reaper&) = delete;

    private:
        pid_t pid_ = -1;
        int write_fd_ = -1;
    };

    void start(Commits commits);

    std::filesystem::path folder_;
    std::filesystem::path data_;
    std::uint16_t port_ = 0;
    std::optional<Reaper> reaper_;
};

}  // namespace kov::test
