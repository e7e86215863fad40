/*
 * Two threads save notes by PUT and publish each acknowledged version in acknowledged_, under
 * mutex_. A lane sends the version it last got back with the next save of the same note, so the
 * lanes need separate ids to stay free of conflicts. finish raises stop_ and joins both threads
 * before it copies the map, so no later save can change the result.
 */
#include "support/save_loop.hpp"

#include <chrono>

namespace kov::test {

SaveLoop::SaveLoop(std::uint16_t port, const Tokens& user, int notes_per_lane)
    : client_(port), token_(user.access), notes_per_lane_(notes_per_lane) {
    first_ = std::thread([this] { lane(0); });
    second_ = std::thread([this] { lane(1); });
}

SaveLoop::~SaveLoop() { finish(); }

void SaveLoop::lane(int number) {
    std::map<std::string, int> versions;
    for (int i = 0; !stop_; ++i) {
        // With three notes per lane, round 4 of lane 1 saves "lane1-1".
        const std::string id = "lane" + std::to_string(number) + "-" + std::to_string(i % notes_per_lane_);
        nlohmann::json body = {{"title", id}, {"content", "text " + std::to_string(i)}};
        if (versions.count(id)) body["version"] = versions[id];
        HttpResult result;
        try {
            result = client_.call("PUT", "/api/notes/" + id, token_, body);
        } catch (const std::exception&) {
            return;  // the server is gone
        }
        if (result.status != 200) return;
        versions[id] = result.json()["version"];
        std::lock_guard lock(mutex_);
        acknowledged_[id] = versions[id];
    }
}

void SaveLoop::wait_for(std::size_t count) {
    for (int waited = 0; waited < 600; ++waited) {
        {
            std::lock_guard lock(mutex_);
            if (acknowledged_.size() >= count) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::map<std::string, int> SaveLoop::finish() {
    stop_ = true;
    if (first_.joinable()) first_.join();
    if (second_.joinable()) second_.join();
    std::lock_guard lock(mutex_);
    return acknowledged_;
}

}  // namespace kov::test
