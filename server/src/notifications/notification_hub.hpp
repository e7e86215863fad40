#pragma once
// The open notification streams of every user and the fan-out of one event to
// all streams of its user. Streams are sinks fed by their connections, so an
// open stream costs no thread; the hub only holds them.
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/message.hpp"

namespace kov::notifications {

class NotificationHub : public std::enable_shared_from_this<NotificationHub> {
public:
    // `keepAlive` is the longest silence on a stream before a comment is sent.
    explicit NotificationHub(std::chrono::milliseconds keepAlive);

    // Adds an open stream of the user: sends an opening comment, then a
    // comment after every `keepAlive` of silence; the stream leaves the hub
    // when it closes.
    void attach(const std::string& userId, std::shared_ptr<http::StreamSink> sink);
    // Queues `chunk` on every open stream of the user; the number reached.
    std::size_t publish(const std::string& userId, const std::string& chunk);
    // Open streams of all users.
    std::size_t streamCount() const;

    std::chrono::milliseconds keepAlive() const { return keepAlive_; }

private:
    struct Stream;
    void detach(const std::string& userId, const Stream* stream);
    static void scheduleKeepAlive(const std::shared_ptr<Stream>& stream, std::chrono::milliseconds delay);

    std::chrono::milliseconds keepAlive_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Stream>>> streams_;
};

// One Server-Sent Events block: `event:` line, one `data:` line, blank line.
// `data` must not hold a line break.
std::string sseEvent(const std::string& event, const std::string& data);
// A comment line block, ignored by readers; used to keep a stream alive.
std::string sseComment(const std::string& text);

}  // namespace kov::notifications
