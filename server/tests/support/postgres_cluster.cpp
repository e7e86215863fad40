/*
 * Drives the installed PostgreSQL programs as child processes to run a private server in a
 * temporary folder. The constructor makes the folder, then start() runs initdb, picks a port,
 * appends the configuration, forks the reaper and only then starts the server. Server programs
 * that touch the cluster's files go through as_owner, while createdb and psql connect over TCP as
 * ordinary clients. The reaper child blocks on a pipe whose write end this process holds; when
 * that end closes, it stops the server and deletes the folder.
 */
#include "support/postgres_cluster.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kov::test {

namespace fs = std::filesystem;

namespace {

const fs::path kInstallRoot = "/usr/lib/postgresql";
const fs::path kRunuser = "/usr/sbin/runuser";
const fs::path kRemove = "/bin/rm";
constexpr const char* kSystemUser = "postgres";
constexpr const char* kRole = "kov";
// PostgreSQL's standard limit for identifiers, in bytes; it cuts longer names short.
constexpr size_t kMaxNameLength = 63;
constexpr size_t kTailLength = 2000;

bool running_as_root() { return ::geteuid() == 0; }

bool is_executable(const fs::path& file) { return ::access(file.c_str(), X_OK) == 0; }

// The bin folder of the newest installed server version, or empty.
fs::path find_bin_dir() {
    // Version folders are compared as numbers, since as text "9.6" would sort after "16". A name
    // that is not entirely a number, such as "16-old", is skipped, and so is a version without
    // pg_ctl. If the install root cannot be read, the error code ends the loop and the result is
    // empty.
    fs::path best;
    double best_version = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kInstallRoot, ec)) {
        std::string name = entry.path().filename().string();
        char* end = nullptr;
        double version = std::strtod(name.c_str(), &end);
        if (end == name.c_str() || *end != '\0') continue;
        if (version > best_version && is_executable(entry.path() / "bin" / "pg_ctl")) {
            best_version = version;
            best = entry.path() / "bin";
        }
    }
    return best;
}

// Searched once per process; an installation added later is not noticed.
const fs::path& bin_dir() {
    static const fs::path dir = find_bin_dir();
    return dir;
}

fs::path tool(const char* name) { return bin_dir() / name; }

// Keeps the end of the text, where the last messages of a failing program are.
std::string tail(const std::string& text) {
    return text.size() <= kTailLength ? text : "..." + text.substr(text.size() - kTailLength);
}

// A file that cannot be opened reads as empty.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // pread with its own offset is needed because the child wrote through a copy of this
        // descriptor and shares its file position, which is now at the end. A plain read would
        // return nothing.
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

// Retries when a signal interrupts the wait, so that the child is still reaped.
pid_t wait_for(pid_t pid, int* status) {
    pid_t done;
    do done = ::waitpid(pid, status, 0);
    while (done < 0 && errno == EINTR);
    return done;
}

// A command line ready for execv: pointers into `args`, which must outlive it.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Prefixes a command so that it runs as the system user that owns the cluster's
// files: the server programs refuse to run as root.
std::vector<std::string> as_owner(std::vector<std::string> command) {
    if (!running_as_root()) return command;
    std::vector<std::string> wrapped{kRunuser.string(), "-u", kSystemUser, "--"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

// `status` is the exit code, or 128 plus the signal number when the program was killed: signal 9
// gives 137.
struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Runs a command to its end with no input; its output is collected in memory
// files, so a daemon it leaves behind cannot hold the reader up.
ToolResult run_tool(std::vector<std::string> command) {
    // Close-on-exec applies to these descriptors only; the copies that dup2 makes in the child as
    // 0, 1 and 2 stay open across execv.
    int out = ::memfd_create("tool-out", MFD_CLOEXEC);
    int err = ::memfd_create("tool-err", MFD_CLOEXEC);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || null < 0) {
        for (int fd : {out, err, null})
            if (fd >= 0) ::close(fd);
        throw std::system_error(errno, std::generic_category(), "cannot prepare to run " + command.front());
    }
    // Built before the fork, because allocating memory in the child of a process with threads
    // could deadlock. execv does not search PATH, so the first element has to be a full path.
    std::vector<char*> argv = argv_of(command);
    pid_t pid = ::fork();
    if (pid == 0) {
        // The tool, and any server it leaves running, then does not hold the test's working
        // directory. Status 126 means this step failed, 127 that the program could not be
        // executed.
        if (::chdir("/") != 0) ::_exit(126);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close_range(3, UINT_MAX, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Saved at once, as the close below may overwrite errno.
    int fork_errno = errno;
    ::close(null);
    int status = 0;
    if (pid < 0 || wait_for(pid, &status) < 0) {
        ::close(out);
        ::close(err);
        throw std::system_error(pid < 0 ? fork_errno : errno, std::generic_category(), "cannot run " + command.front());
    }
    ToolResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_all(out), read_all(err)};
    ::close(out);
    ::close(err);
    return result;
}

// Throws with the tool's error output (and `more`, a log tail) unless it succeeded.
void check(const ToolResult& result, const std::string& what, const std::string& more = {}) {
    if (result.status == 0) return;
    std::string message = what + " failed with status " + std::to_string(result.status) + ": " + tail(result.err);
    if (!more.empty()) message += "\nserver log:\n" + tail(more);
    throw std::runtime_error(message);
}

// The accepted characters need no escaping in a connection URL. "test_1" passes; "Test", "a-b" and
// an empty name throw.
void check_database_name(const std::string& name) {
    bool valid = !name.empty() && name.size() <= kMaxNameLength && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!valid) throw std::invalid_argument("not a test database name: \"" + name + "\"");
}

std::uint16_t free_loopback_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    // The port stays zero in this zeroed address, which asks the kernel to choose one; getsockname
    // then reads the choice back. The socket is closed before returning because the server has to
    // bind the port itself.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Kept across the close, which may change errno.
        int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "cannot find a free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// A configuration value in single quotes.
std::string quoted(const std::string& value) {
    // A single quote inside the value is doubled: it's becomes 'it''s'.
    std::string out = "'";
    for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

fs::path make_folder() {
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the folder's
    // name is read back from it.
    std::string pattern = (fs::temp_directory_path() / "kov-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    fs::path folder = pattern;
    // mkdtemp's folder is open only to its creator, so under root it has to be handed to the
    // system user the server runs as.
    if (running_as_root()) {
        const passwd* owner = ::getpwnam(kSystemUser);
        if (!owner || ::chown(folder.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
            // No cluster object owns the folder yet, so it has to be removed here before throwing.
            std::error_code ec;
            fs::remove_all(folder, ec);
            throw std::runtime_error(std::string("cannot hand the cluster folder to the user ") + kSystemUser);
        }
    }
    return folder;
}

}  // namespace

bool PostgresCluster::available() {
    // Checked first, because tool() would otherwise build a bare relative name from the empty
    // folder.
    if (bin_dir().empty()) return false;
    for (const char* name : {"initdb", "pg_ctl", "createdb", "psql"})
        if (!is_executable(tool(name))) return false;
    return !running_as_root() || (is_executable(kRunuser) && ::getpwnam(kSystemUser) != nullptr);
}

// The function-local static is built on the first call, even when threads race for it. If
// construction throws, the next call tries again.
PostgresCluster& PostgresCluster::shared() {
    static PostgresCluster cluster;
    return cluster;
}

PostgresCluster::PostgresCluster(Commits commits) : folder_(make_folder()), data_(folder_ / "data") {
    try {
        start(commits);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws. Once the reaper
        // exists, resetting it stops whatever was started and removes the folder; before that no
        // server has been launched, so deleting the folder is enough.
        if (reaper_) {
            reaper_.reset();
        } else {
            std::error_code ec;
            fs::remove_all(folder_, ec);
        }
        throw;
    }
}

// Returns only after the server has been told to stop and the folder removal has ended, since the
// reaper's destructor waits for its child.
PostgresCluster::~PostgresCluster() { reaper_.reset(); }

// Read afresh on each call, because restart() replaces the main process and so changes the pid.
pid_t PostgresCluster::server_pid() const {
    // The first line of postmaster.pid; the file is readable only by its owner, as root is.
    std::ifstream file(data_ / "postmaster.pid");
    pid_t pid = -1;
    if (!(file >> pid)) throw std::runtime_error("cannot read the cluster's postmaster.pid");
    return pid;
}

void PostgresCluster::start(Commits commits) {
    if (!available()) throw std::runtime_error("the PostgreSQL server programs are not installed");
    check(run_tool(as_owner({tool("initdb").string(), "--pgdata", data_.string(), "--username", kRole, "--auth=trust",
                             "--encoding=UTF8", "--locale=C.UTF-8", "--no-sync", "--no-instructions"})),
          "initdb");
    port_ = free_loopback_port();
    {
        // Appended after the defaults that initdb wrote: when a setting appears twice, PostgreSQL
        // uses the last one.
        std::ofstream conf(data_ / "postgresql.conf", std::ios::app);
        conf << "\n# throwaway test cluster\n"
             << "listen_addresses = '127.0.0.1'\n"
             << "port = " << port_ << "\n"
             << "unix_socket_directories = " << quoted(folder_.string()) << "\n"
             << "max_connections = 200\n";
        if (commits == Commits::unsynced) conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
        // Flushing here turns a failed write into an error before the server reads the file.
        if (!conf.flush()) throw std::runtime_error("cannot write the cluster's configuration");
    }
    // Forked before the server starts, so that there is no moment when a dying test process could
    // leave a server behind. If the server never came up, the stop command fails and the folder is
    // still removed.
    reaper_.emplace(
        as_owner({tool("pg_ctl").string(), "stop", "--pgdata", data_.string(), "--mode", "immediate", "--silent"}),
        folder_);
    fs::path log = folder_ / "server.log";
    // With --wait, pg_ctl returns once the server accepts connections, or fails after 60 seconds.
    check(run_tool(as_owner({tool("pg_ctl").string(), "start", "--pgdata", data_.string(), "--log", log.string(),
                             "--wait", "--timeout", "60", "--silent"})),
          "pg_ctl start", read_file(log));
}

// The port comes from the unchanged configuration file, so URLs handed out earlier stay valid. The
// reaper also keeps working, since its stop command finds the server by data folder, not by pid.
void PostgresCluster::restart() {
    fs::path log = folder_ / "server.log";
    check(run_tool(as_owner({tool("pg_ctl").string(), "restart", "--pgdata", data_.string(), "--mode", "fast", "--log",
                             log.string(), "--wait", "--timeout", "60", "--silent"})),
          "pg_ctl restart", read_file(log));
}

std::string PostgresCluster::url(const std::string& database) const {
    check_database_name(database);
    return std::string("postgresql://") + kRole + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

// Runs as the current user even under root, since createdb only needs a TCP connection and trust
// authentication lets the role in without a password. A name that already exists makes createdb
// fail, and this throws.
void PostgresCluster::create_database(const std::string& name) {
    check_database_name(name);
    check(run_tool({tool("createdb").string(), "--no-password", "--host", "127.0.0.1", "--port", std::to_string(port_),
                    "--username", kRole, name}),
          "createdb " + name);
}

std::string PostgresCluster::query(const std::string& database, const std::string& sql) const {
    // Unaligned, tuples-only output has one row per line with columns split by '|', so "select 1,
    // 2" returns "1|2". The user's psqlrc is ignored so that it cannot change that format.
    // Trailing newlines are dropped, and a query without rows returns an empty string.
    ToolResult result =
        run_tool({tool("psql").string(), "--no-psqlrc", "--no-password", "--quiet", "--no-align", "--tuples-only",
                  "--set", "ON_ERROR_STOP=1", "--dbname", url(database), "--command", sql});
    check(result, "psql");
    while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return result.out;
}

PostgresCluster::Reaper::Reaper(const std::vector<std::string>& stop_command, const fs::path& folder) {
    // Copied because argv_of needs modifiable strings. Everything the child will use is prepared
    // here, ahead of the fork.
    std::vector<std::string> stop = stop_command;
    std::vector<std::string> remove{kRemove.string(), "-rf", "--", folder.string()};
    std::vector<char*> stop_argv = argv_of(stop);
    std::vector<char*> remove_argv = argv_of(remove);
    int fds[2];
    // Close-on-exec keeps programs started later by this process from inheriting the write end,
    // which would hold the pipe open after the test has died.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // A failure to open /dev/null is folded into the failed-fork case, so one path below cleans up
    // both.
    pid_ = null < 0 ? -1 : ::fork();
    // The child gets its own session, so a Ctrl-C at the terminal that ends the tests does not
    // reach it. Its close_range also drops its copy of the pipe's write end; with that still open,
    // the read below would never see the end of the pipe.
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on: the test process may have threads.
        ::setsid();
        if (::chdir("/") != 0) ::_exit(126);
        ::dup2(fds[0], 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close_range(3, UINT_MAX, 0);
        // Nothing is ever written to the pipe: read blocks until the last write end closes, then
        // returns 0.
        char byte;
        ssize_t n;
        do n = ::read(0, &byte, 1);
        while (n > 0 || (n < 0 && errno == EINTR));
        // execv replaces the calling process, so the stop command needs a child of its own for the
        // reaper to survive and remove the folder afterwards.
        pid_t stopper = ::fork();
        if (stopper == 0) {
            ::execv(stop_argv[0], stop_argv.data());
            ::_exit(127);
        }
        // Removal waits for the stop command, so that files are not deleted under a running
        // server. If the fork failed, the folder is removed without it.
        if (stopper > 0) {
            int status;
            while (::waitpid(stopper, &status, 0) < 0 && errno == EINTR) {
            }
        }
        ::execv(remove_argv[0], remove_argv.data());
        ::_exit(127);
    }
    int error = errno;
    ::close(fds[0]);
    if (null >= 0) ::close(null);
    if (pid_ < 0) {
        ::close(fds[1]);
        throw std::system_error(error, std::generic_category(), "cannot start the cluster's reaper");
    }
    // From here on, this descriptor is what keeps the cluster alive.
    write_fd_ = fds[1];
}

PostgresCluster::Reaper::~Reaper() {
    ::close(write_fd_);
    // The reaper turns into rm through execv and keeps its pid, so this wait lasts until the
    // folder removal has finished.
    int status;
    wait_for(pid_, &status);
}

}  // namespace kov::test
