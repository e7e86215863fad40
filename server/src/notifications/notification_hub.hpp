#pragma once
// The open notification streams of every user and the fan-out of one event to
// all streams of its user. Streams are sinks fed by their connections, so an
// open stream costs no thread; the hub only holds them.
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "http/message.hpp"

namespace kov::notifications {

class NotificationHub : public std::enable_shared_from_this<NotificationHub> {
public:
    static constexpr std::size_t kMaxStreamsPerUser = 16;

    // `keep_alive` is the longest silence on a stream before a comment is sent.
    explicit NotificationHub(std::chrono::milliseconds keep_alive);

    // Adds an open stream of the user: sends an opening comment, then a
    // comment after every `keep_alive` of silence; the stream leaves the hub
    // when it closes. A user keeps at most `kMaxStreamsPerUser` streams: the
    // oldest beyond that is ended (its response finishes properly).
    void attach(const std::string& user_id, std::shared_ptr<http::StreamSink> sink);
    // Ends every open stream properly and forgets them (at shutdown).
    void close_all();
    // Queues `chunk` on every open stream of the user; the number reached.
    std::size_t publish(const std::string& user_id, const std::string& chunk);
    // As publish, unless an event of the same `key` was published lately (one
    // heard twice: from its own node and again while catching up).
    std::size_t publish_once(const std::string& user_id, const std::string& key, const std::string& chunk);
    // The users with at least one open stream.
    std::vector<std::string> users_with_streams() const;
    // Open streams of all users.
    std::size_t stream_count() const;

    std::chrono::milliseconds keep_alive() const { return keep_alive_; }

private:
    struct Stream;
    void detach(const std::string& user_id, const Stream* stream);
    static void schedule_keep_alive(const std::shared_ptr<Stream>& stream, std::chrono::milliseconds delay);

    std::chrono::milliseconds keep_alive_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Stream>>> streams_;
    // The keys of the latest events published once, oldest first.
    std::deque<std::string> recent_order_;
    std::unordered_set<std::string> recent_;
};

// One Server-Sent Events block: `event:` line, one `data:` line, blank line.
// `data` must not hold a line break.
std::string sse_event(const std::string& event, const std::string& data);
// A comment line block, ignored by readers; used to keep a stream alive.
std::string sse_comment(const std::string& text);

}  // namespace kov::notifications
