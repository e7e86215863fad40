// A stream sink for tests that records what it is sent and keeps scheduled
// tasks for the test to run.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace kov::test {

class FakeSink : public kov::http::StreamSink {
public:
    bool send(std::string chunk) override {
        if (!open_) return false;
        chunks.push_back(std::move(chunk));
        return true;
    }
    void close() override {
        if (!open_) return;
        open_ = false;
        for (auto& callback : closers) callback();
    }
    bool is_open() const override { return open_; }
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        tasks.push_back(std::move(task));
    }
    void on_close(std::function<void()> callback) override { closers.push_back(std::move(callback)); }

    // Runs the tasks scheduled so far (they may schedule more).
    void run_scheduled() {
        auto pending = std::move(tasks);
        tasks.clear();
        for (auto& task : pending) task();
    }

    std::vector<std::string> chunks;
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> tasks;
    std::vector<std::function<void()>> closers;

private:
    bool open_ = true;
};

}  // namespace kov::test
