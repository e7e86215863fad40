// Saves that keep coming while a server is killed: two lanes, each saving its
// own few notes over and over against one server, remember the version every
// acknowledged save returned, and stop at the first failure (the server gone).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "support/kov_client.hpp"

namespace kov::test {

class SaveLoop {
public:
    // Starts the lanes; each saves `notes_per_lane` notes of `user` in turn.
    SaveLoop(std::uint16_t port, const Tokens& user, int notes_per_lane);
    ~SaveLoop();
    SaveLoop(const SaveLoop&) = delete;
    SaveLoop& operator=(const SaveLoop&) = delete;

    // Waits (at most 30 s) until `count` notes have an acknowledged save.
    void wait_for(std::size_t count);
    // Stops the lanes and returns note id -> the last version acknowledged.
    std::map<std::string, int> finish();

private:
    void lane(int number);

    KovClient client_;
    std::string token_;
    int notes_per_lane_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, int> acknowledged_;
    std::thread first_, second_;
};

}  // namespace kov::test
