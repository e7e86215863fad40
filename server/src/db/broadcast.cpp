#include "db/broadcast.hpp"

#include <libpq-fe.h>
#include <poll.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <stdexcept>

#include "common/clock.hpp"
#include "common/log.hpp"
#include "db/database.hpp"

namespace kov::db {
namespace {

// The channel every node listens to (a LISTEN takes no parameter, so the
// statement spells it too).
constexpr const char* kChannel = "kov_events";
constexpr const char* kListen = "LISTEN kov_events";
// PostgreSQL by default refuses a payload of 8000 bytes or more.
constexpr std::size_t kLongestPayload = 7900;

// Hex digits hold no space, so the id can be the first field of a space-separated payload.
std::string random_node_id() {
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

}  // namespace

Broadcast::Broadcast(std::string url) : url_(std::move(url)), node_(random_node_id()) {}

Broadcast::~Broadcast() { stop(); }

void Broadcast::send(Connection& connection, std::string_view topic, const std::string& user_id,
                     const std::string& id) const {
    if (!shared()) return;
    // A message reads "NODE TOPIC USER ID"; the node that sent it skips it.
    std::string payload = node_;
    for (std::string_view part : {topic, std::string_view(user_id), std::string_view(id)}) {
        payload.push_back(' ');
        payload.append(part);
    }
    if (payload.size() > kLongestPayload) throw std::length_error("a message between nodes is too long");
    // pg_notify takes parameters, which a plain NOTIFY does not. Running on the caller's
    // connection ties the message to its transaction: a rollback drops it.
    connection.prepare("SELECT pg_notify(?1, ?2)").bind(1, kChannel).bind(2, payload).run();
}

// No lock guards the handlers, and the listener thread reads them, hence registration before
// `start`.
void Broadcast::on(std::string topic, Handler handler) { handlers_[std::move(topic)].push_back(std::move(handler)); }

void Broadcast::on_resync(ResyncHandler handler) { resync_handlers_.push_back(std::move(handler)); }

void Broadcast::start() {
    if (!shared() || listener_.joinable()) return;
    if (::pipe(wake_) != 0) throw std::runtime_error("cannot create the listener's wake-up pipe");
    listener_ = std::thread([this] { listen(); });
}

void Broadcast::stop() {
    if (!listener_.joinable()) return;
    // Set before the byte is written, so the woken thread finds it true. The pipe is closed only
    // after the join, since the thread polls it until then.
    stopping_ = true;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(wake_[1], &byte, 1);
    listener_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void Broadcast::deliver(std::string_view payload) const {
    // NODE TOPIC USER ID, each without spaces.
    std::string_view parts[4];
    for (auto& part : parts) {
        const auto space = payload.find(' ');
        part = payload.substr(0, space);
        payload = space == std::string_view::npos ? std::string_view{} : payload.substr(space + 1);
    }
    if (parts[0] == node_ || parts[3].empty() || !payload.empty()) return;
    const auto found = handlers_.find(parts[1]);
    if (found == handlers_.end()) return;
    for (const auto& handler : found->second) {
        try {
            retry_on_lost_link([&] { handler(std::string(parts[2]), std::string(parts[3])); });
        } catch (const std::exception& error) {
            common::log_failure("a message from another node", error.what());
        }
    }
}

bool Broadcast::resync(std::int64_t missed_since_ms) const {
    for (const auto& handler : resync_handlers_) {
        try {
            retry_on_lost_link([&] { handler(missed_since_ms); });
        } catch (const std::exception& error) {
            common::log_failure("catching up with other nodes", error.what());
            return false;
        }
    }
    return true;
}

// Connects, listens and hands each message on, until stopped; a lost link is
// made again after a pause, and what may have been missed is read again.
void Broadcast::listen() {
    constexpr auto first_pause = std::chrono::milliseconds(100);
    constexpr auto longest_pause = std::chrono::milliseconds(1000);
    // Messages since then may have been missed (0: since always, at start).
    std::int64_t missed_since_ms = 0;
    auto pause = first_pause;
    while (!stopping_) {
        PGconn* connection = PQconnectdb(url_.c_str());
        PGresult* listening = nullptr;
        if (PQstatus(connection) == CONNECTION_OK) listening = PQexec(connection, kListen);
        if (listening != nullptr && PQresultStatus(listening) == PGRES_COMMAND_OK) {
            PQclear(listening);
            // Listening again first, then catching up: nothing falls between the two.
            if (resync(missed_since_ms)) {
                pause = first_pause;
                while (!stopping_ && PQstatus(connection) == CONNECTION_OK) {
                    pollfd waits[2] = {{PQsocket(connection), POLLIN, 0}, {wake_[0], POLLIN, 0}};
                    if (::poll(waits, 2, 30000) < 0) continue;
                    if (waits[1].revents != 0) break;
                    if (PQconsumeInput(connection) == 0) break;
                    while (PGnotify* message = PQnotifies(connection)) {
                        deliver(message->extra);
                        PQfreemem(message);
                    }
                }
                // A little earlier: a message sent just before the loss may not have arrived.
                missed_since_ms = common::now_ms() - 2000;
            }
        } else {
            PQclear(listening);
            if (!stopping_) common::log_failure("listening to the other nodes", PQerrorMessage(connection));
        }
        PQfinish(connection);
        if (stopping_) break;
        pollfd wait{wake_[0], POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>(pause.count()));
        pause = std::min(pause * 2, longest_pause);
    }
}

}  // namespace kov::db
