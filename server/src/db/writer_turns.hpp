// The turns of a process's writers to one SQLite file: each waits, in the
// order it asked, for the writers before it to finish, so that no writer
// waits in the engine's sleeps between retries of a busy lock and none is
// overtaken again and again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kov::db {

class WriterTurns {
public:
    // Waits for this caller's turn.
    void take() {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = next_++;
        turn_.wait(lock, [&] { return serving_ == ticket; });
    }
    // Ends the current turn; the next in line goes.
    void give_back() {
        {
            std::lock_guard lock(mutex_);
            ++serving_;
        }
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ = 0;
    std::uint64_t serving_ = 0;
};

}  // namespace kov::db
