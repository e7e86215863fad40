/*
 * Keeps the open event streams grouped by user and fans text chunks out to them. Attaching a
 * stream registers it, greets it and starts a chain of timed checks that fills silences; when its
 * sink closes, a callback takes it out again. One mutex guards the stream map and the memory of
 * recent keys, while sends and closes run after it is released, on shared pointers taken out of
 * the map. The hub has to be owned by a shared_ptr, since the close callback reaches it through a
 * weak pointer.
 */
#include "notifications/notification_hub.hpp"

#include <algorithm>
#include <atomic>

namespace kov::notifications {

// A stream with the time of its last write, so that a keep-alive comment is
// sent only after a silence.
struct NotificationHub::Stream {
    std::shared_ptr<http::StreamSink> sink;
    std::chrono::milliseconds keep_alive;
    // Steady clock ticks; atomic because publishing and the keep-alive check use it without the
    // hub's mutex.
    std::atomic<std::chrono::steady_clock::rep> last_write;

    bool send(std::string chunk) {
        // Stamped for events and comments alike, so any send postpones the next keep-alive.
        last_write = std::chrono::steady_clock::now().time_since_epoch().count();
        return sink->send(std::move(chunk));
    }
};

NotificationHub::NotificationHub(std::chrono::milliseconds keep_alive) : keep_alive_(keep_alive) {}

void NotificationHub::attach(const std::string& user_id, std::shared_ptr<http::StreamSink> sink) {
    auto stream = std::make_shared<Stream>();
    stream->sink = sink;
    stream->keep_alive = keep_alive_;
    std::shared_ptr<Stream> oldest;
    {
        std::lock_guard lock(mutex_);
        auto& list = streams_[user_id];
        // With 16 streams open, a 17th pushes out the front one, which is the oldest because new
        // streams go to the back.
        if (list.size() >= kMaxStreamsPerUser) {
            oldest = list.front();
            list.erase(list.begin());
        }
        list.push_back(stream);
    }
    // Closed outside the lock because the close callback calls detach, which takes the same mutex.
    if (oldest) oldest->sink->close();
    std::weak_ptr<NotificationHub> weak_hub = weak_from_this();
    // The raw pointer is only compared in detach, not dereferenced. Capturing the shared pointer
    // instead would make the sink and the stream own each other.
    sink->on_close([weak_hub, user_id, raw = stream.get()] {
        if (auto hub = weak_hub.lock()) hub->detach(user_id, raw);
    });
    stream->send(sse_comment("connected"));
    schedule_keep_alive(stream, keep_alive_);
}

void NotificationHub::schedule_keep_alive(const std::shared_ptr<Stream>& stream, std::chrono::milliseconds delay) {
    std::weak_ptr<Stream> weak = stream;
    // The weak pointer keeps a waiting check from holding a stream the hub has dropped; the chain
    // then ends at the failed lock.
    stream->sink->schedule(delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto now = std::chrono::steady_clock::now();
        auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(self->last_write.load()));
        auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
        if (silence >= self->keep_alive) {
            if (!self->send(sse_comment("keep-alive"))) return;
            schedule_keep_alive(self, self->keep_alive);
        } else {
            // Waits only for the rest of the interval: with 10000 ms allowed and a write 4000 ms
            // ago, the next check comes in 6000 ms.
            schedule_keep_alive(self, self->keep_alive - silence);
        }
    });
}

void NotificationHub::detach(const std::string& user_id, const Stream* stream) {
    std::lock_guard lock(mutex_);
    auto found = streams_.find(user_id);
    if (found == streams_.end()) return;
    auto& list = found->second;
    list.erase(std::remove_if(list.begin(), list.end(), [stream](const auto& s) { return s.get() == stream; }),
               list.end());
    // Removing the empty entry keeps the map from growing with users who have left.
    if (list.empty()) streams_.erase(found);
}

std::size_t NotificationHub::publish(const std::string& user_id, const std::string& chunk) {
    std::vector<std::shared_ptr<Stream>> targets;
    {
        std::lock_guard lock(mutex_);
        auto found = streams_.find(user_id);
        if (found == streams_.end()) return 0;
        // The copy keeps each stream alive during the sends, even if it is detached meanwhile.
        targets = found->second;
    }
    std::size_t reached = 0;
    for (const auto& stream : targets) {
        if (stream->send(chunk)) ++reached;
    }
    return reached;
}

std::size_t NotificationHub::publish_once(const std::string& user_id, const std::string& key,
                                          const std::string& chunk) {
    constexpr std::size_t remembered = 4096;
    {
        std::lock_guard lock(mutex_);
        // The set answers whether a key is known and the deque gives the order of forgetting: the
        // 4097th key pushes out the oldest. A repeated key returns 0 without sending.
        if (!recent_.insert(key).second) return 0;
        recent_order_.push_back(key);
        if (recent_order_.size() > remembered) {
            recent_.erase(recent_order_.front());
            recent_order_.pop_front();
        }
    }
    return publish(user_id, chunk);
}

std::vector<std::string> NotificationHub::users_with_streams() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> users;
    for (const auto& [user, list] : streams_)
        if (!list.empty()) users.push_back(user);
    return users;
}

void NotificationHub::close_all() {
    std::unordered_map<std::string, std::vector<std::shared_ptr<Stream>>> open;
    {
        std::lock_guard lock(mutex_);
        // Emptying the map first means that detach, called back by a close, finds no entry and
        // leaves the list being walked alone.
        open.swap(streams_);
    }
    for (const auto& [user, list] : open) {
        for (const auto& stream : list) stream->sink->close();
    }
}

std::size_t NotificationHub::stream_count() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [user, list] : streams_) count += list.size();
    return count;
}

std::string sse_event(const std::string& event, const std::string& data) {
    std::string block;
    // The fixed parts take 16 bytes: 7 for the event label, 7 for the line break and data label, 2
    // for the ending.
    block.reserve(event.size() + data.size() + 16);
    block.append("event: ").append(event).append("\ndata: ").append(data).append("\n\n");
    return block;
}

std::string sse_comment(const std::string& text) { return ": " + text + "\n\n"; }

}  // namespace kov::notifications
