/*
 * Builds the whole server as local objects of one function, blocks in the server's run, and tears
 * everything down by returning. The order of declaration is therefore the design: what is declared
 * later is destroyed earlier, so an object may use those above it until its own end. The data
 * folder is prepared and locked before the database opens, and revoked sessions are loaded before
 * a port does. The origins and the static files are built twice, because the real port is known
 * only after listening.
 */
#include "app/app.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "app/data_folder_lock.hpp"
#include "app/database_faults.hpp"
#include "app/modules.hpp"
#include "app/services.hpp"
#include "auth/account_forms.hpp"
#include "auth/attempt_limiter.hpp"
#include "auth/revoked_sessions.hpp"
#include "auth/tokens.hpp"
#include "common/clock.hpp"
#include "common/log.hpp"
#include "crypto/encoding.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"
#include "http/forwarded.hpp"
#include "http/gateway.hpp"
#include "http/server.hpp"
#include "notifications/notifier.hpp"
#include "notifications/writing_reminders.hpp"
#include "storage/note_events.hpp"
#include "text/search_tokenizer.hpp"

namespace kov::app {

namespace fs = std::filesystem;

static void prepare_data_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create data folder " + dir.string() + ": " + ec.message());
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("data folder " + dir.string() + " is not a folder");
    // Execute permission on a folder is what allows reaching the files inside it, so reading and
    // writing alone would not do.
    if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
        throw std::runtime_error("data folder " + dir.string() + " is not writable");
}

// The origins the served pages call for the services: the gateway (under both
// loopback names on a loopback address) and, with --service-ports, each
// service's own port.
static std::vector<std::string> service_origins(const Config& config, std::uint16_t gateway_port) {
    bool loopback = config.host == "127.0.0.1" || config.host == "localhost";
    // A colon in the host means an IPv6 address, which a URL needs in brackets: "::1" becomes
    // "[::1]".
    std::string host = config.host.find(':') != std::string::npos ? "[" + config.host + "]" : config.host;
    std::vector<std::uint16_t> ports{gateway_port};
    if (config.service_ports)
        for (const http::ServiceMount& mount : http::service_mounts()) ports.push_back(mount.port);
    std::vector<std::string> origins;
    // On a loopback host each port gives two origins, as browsers treat the two names as different
    // origins; three ports make six entries.
    for (std::uint16_t port : ports) {
        for (const std::string& name :
             loopback ? std::vector<std::string>{"127.0.0.1", "localhost"} : std::vector<std::string>{host})
            origins.push_back("http://" + name + ":" + std::to_string(port));
    }
    return origins;
}

// Raises the soft limit of open files to the hard one (each connection and
// stream holds one) and says what it is.
static void raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // A process may raise its soft limit up to the hard one without privileges. The value is
        // taken over only on success, so the log line below tells the limit really in force.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    common::log_event("up to " + std::to_string(limit.rlim_cur) + " open files");
}

void run_server(const Config& config) {
    common::set_log_format(config.log_format);
    crypto::initialise();
    raise_descriptor_limit();
    // Notes, accounts and the signing key are for this user's eyes only.
    ::umask(077);
    // The umask above is already in force, so a folder created here gets mode 0700.
    prepare_data_dir(config.data_dir);
    // Declared before the database, so the lock is let go only after the database has been
    // destroyed.
    DataFolderLock folder_lock(config.data_dir);

    db::Migrations migrations;
    register_migrations(migrations);
    db::Database database({config.database.file, {text::register_search_tokenizer}, config.database.url}, migrations);

    // The server goes first, so that everything holding its connections
    // (streams, handlers) is gone before it.
    std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
    http::ConnectionLimits limits;
    limits.per_address = config.max_connections_per_address;
    limits.unlimited_addresses = config.trusted_proxies;
    limits.streams = config.max_streams;
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 2
    // threads, and 16 cores into 4.
    http::Server server(threads, 8, limits);

    auth::TokenService tokens(auth::load_signing_key(config.data_dir), config.access_token_lifetime);
    http::OriginPolicy origins(config.host, config.port, config.allow_origins);
    storage::NoteEvents note_events;
    auth::AttemptLimiter sign_in_limiter("sign-in");
    auto streams = std::make_shared<notifications::NotificationHub>(notifications::keep_alive_interval());
    // Its listener calls into the database and the streams, so it ends before them.
    db::Broadcast broadcast(config.database.url);
    notifications::StreamNotifier notifier(*streams, broadcast);
    auth::AccountForms local_accounts(database, tokens, sign_in_limiter);
    auth::RevokedSessions revoked_sessions(broadcast, tokens.access_lifetime());
    {
        auto connection = database.acquire();
        // Loaded before any port opens, so no request meets an empty list. The block ends the
        // borrowed connection's life before the next call asks for the database.
        revoked_sessions.load(*connection, common::now_seconds());
    }
    revoked_sessions.follow_other_nodes(database);
    Services services{config,   database, tokens,    origins,        note_events,     sign_in_limiter,
                      notifier, *streams, broadcast, local_accounts, revoked_sessions};
    // The hook is kept by the server, which outlives the local `streams`, so it captures the
    // shared pointer by value and holds the hub alive itself.
    server.on_stop([streams] { streams->close_all(); });

    http::Router router;
    router.run_handlers_through(answer_database_faults);
    register_routes(router, services);
    broadcast.start();
    // It calls into the database and the notifier, so it ends before them.
    notifications::ReminderClock reminders(database, notifier);
    reminders.start();
    http::StaticFiles files(config.web_root);
    http::Gateway gateway(router, origins, files);
    std::uint16_t port = server.listen(
        config.host, config.port,
        [&gateway, &config](http::Request& request) {
            // Set before the gateway sees the request, so that limits per client address count the
            // client behind a trusted proxy and not the proxy.
            request.remote_address = http::client_address(request, config.trusted_proxies);
            return gateway.handle(request);
        },
        [&gateway](const std::string& method, std::string_view path) { return gateway.body_limit(method, path); });
    // With port 0 the gateway's own origin is known only now (before any request).
    origins = http::OriginPolicy(config.host, port, config.allow_origins);
    files = http::StaticFiles(config.web_root, service_origins(config, port));
    if (config.service_ports) {
        for (const http::ServiceMount& mount : http::service_mounts()) {
            // Copied so that each listener's handlers keep their own id; a reference to the loop's
            // variable would dangle after the iteration.
            http::ServiceId id = mount.id;
            server.listen(
                config.host, mount.port,
                [&gateway, &config, id](http::Request& request) {
                    request.remote_address = http::client_address(request, config.trusted_proxies);
                    return gateway.handle_service(id, request);
                },
                [&gateway, id](const std::string& method, std::string_view path) {
                    return gateway.body_limit(method, path, id);
                });
        }
    }
    std::string shown_host = config.host.find(':') != std::string::npos ? "[" + config.host + "]" : config.host;
    // Shows the port really bound, which matters when port 0 was asked for. std::endl flushes, so
    // a process reading this through a pipe sees it before run() blocks.
    std::cout << "kov-server listening on http://" << shown_host << ":" << port << std::endl;
    server.run();
    // Stopped while all locals still exist: the notifier and the revoked sessions were given the
    // broadcast but are declared after it or beside it, and are destroyed before it.
    broadcast.stop();
}

}  // namespace kov::app
