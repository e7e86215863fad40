// Messages between the kov-server processes ("nodes") that share one
// PostgreSQL database: a message is sent inside the sender's transaction and
// reaches every other node once that transaction has committed (LISTEN and
// NOTIFY), in commit order. With SQLite there is one node and nothing to send.
//
// A message tells of one record of one user that changed (ids only; the
// receiver reads the record). Receivers subscribe to a topic before `start`;
// each node hears messages on
// a connection of its own and calls the topic's handlers on that thread (a
// handler that meets a lost database link runs once more). After that
// connection is (re)established, the resync handlers run before any further
// message: a node that may have missed messages reads again what it keeps in
// memory, and what happened since the link was lost. Until they all succeed
// the listener connects again.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kov::db {

class Connection;

class Broadcast {
public:
    using Handler = std::function<void(const std::string& user_id, const std::string& id)>;
    // Gets the time (ms since the epoch) from which messages may have been
    // missed: when the link was lost, or 0 at the first connection.
    using ResyncHandler = std::function<void(std::int64_t missed_since_ms)>;

    // `url` is the PostgreSQL database the nodes share; empty: this is the only node.
    explicit Broadcast(std::string url);
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;
    ~Broadcast();

    // Whether other nodes may exist (the database is shared).
    bool shared() const { return !url_.empty(); }
    // Tells the other nodes on `topic` that the user's record `id` changed, once
    // `connection`'s transaction commits (at once outside a transaction). Ids
    // hold no spaces; the message stays under 7,900 bytes.
    void send(Connection& connection, std::string_view topic, const std::string& user_id, const std::string& id) const;

    void on(std::string topic, Handler handler);
    void on_resync(ResyncHandler handler);
    // Starts listening (nothing to do with SQLite).
    void start();
    // Stops listening and waits for the listener to end.
    void stop();

private:
    void listen();
    void deliver(std::string_view payload) const;
    // Whether every resync handler succeeded.
    bool resync(std::int64_t missed_since_ms) const;

    std::string url_;
    std::string node_;
    std::map<std::string, std::vector<Handler>, std::less<>> handlers_;
    std::vector<ResyncHandler> resync_handlers_;
    std::atomic<bool> stopping_{false};
    int wake_[2] = {-1, -1};
    std::thread listener_;
};

}  // namespace kov::db
