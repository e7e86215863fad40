#include "notifications/notification_hub.hpp"

#include <algorithm>
#include <atomic>

namespace kov::notifications {

// A stream with the time of its last write, so that a keep-alive comment is
// sent only after a silence.
struct NotificationHub::Stream {
    std::shared_ptr<http::StreamSink> sink;
    std::chrono::milliseconds keepAlive;
    std::atomic<std::chrono::steady_clock::rep> lastWrite;

    bool send(std::string chunk) {
        lastWrite = std::chrono::steady_clock::now().time_since_epoch().count();
        return sink->send(std::move(chunk));
    }
};

NotificationHub::NotificationHub(std::chrono::milliseconds keepAlive) : keepAlive_(keepAlive) {}

void NotificationHub::attach(const std::string& userId, std::shared_ptr<http::StreamSink> sink) {
    auto stream = std::make_shared<Stream>();
    stream->sink = sink;
    stream->keepAlive = keepAlive_;
    {
        std::lock_guard lock(mutex_);
        streams_[userId].push_back(stream);
    }
    std::weak_ptr<NotificationHub> weakHub = weak_from_this();
    sink->on_close([weakHub, userId, raw = stream.get()] {
        if (auto hub = weakHub.lock()) hub->detach(userId, raw);
    });
    stream->send(sseComment("connected"));
    scheduleKeepAlive(stream, keepAlive_);
}

void NotificationHub::scheduleKeepAlive(const std::shared_ptr<Stream>& stream, std::chrono::milliseconds delay) {
    std::weak_ptr<Stream> weak = stream;
    stream->sink->schedule(delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto now = std::chrono::steady_clock::now();
        auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(self->lastWrite.load()));
        auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
        if (silence >= self->keepAlive) {
            if (!self->send(sseComment("keep-alive"))) return;
            scheduleKeepAlive(self, self->keepAlive);
        } else {
            scheduleKeepAlive(self, self->keepAlive - silence);
        }
    });
}

void NotificationHub::detach(const std::string& userId, const Stream* stream) {
    std::lock_guard lock(mutex_);
    auto found = streams_.find(userId);
    if (found == streams_.end()) return;
    auto& list = found->second;
    list.erase(std::remove_if(list.begin(), list.end(), [stream](const auto& s) { return s.get() == stream; }),
               list.end());
    if (list.empty()) streams_.erase(found);
}

std::size_t NotificationHub::publish(const std::string& userId, const std::string& chunk) {
    std::vector<std::shared_ptr<Stream>> targets;
    {
        std::lock_guard lock(mutex_);
        auto found = streams_.find(userId);
        if (found == streams_.end()) return 0;
        targets = found->second;
    }
    std::size_t reached = 0;
    for (const auto& stream : targets) {
        if (stream->send(chunk)) ++reached;
    }
    return reached;
}

std::size_t NotificationHub::streamCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [user, list] : streams_) count += list.size();
    return count;
}

std::string sseEvent(const std::string& event, const std::string& data) {
    std::string block;
    block.reserve(event.size() + data.size() + 16);
    block.append("event: ").append(event).append("\ndata: ").append(data).append("\n\n");
    return block;
}

std::string sseComment(const std::string& text) { return ": " + text + "\n\n"; }

}  // namespace kov::notifications
