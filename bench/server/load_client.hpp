// A keep-alive HTTP/1.1 client on loopback and a bounded load runner that
// measures requests per second and latency percentiles.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kov::bench {

class Connection {
public:
    explicit Connection(std::uint16_t port);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Sends one request and reads the whole answer; returns the status.
    int request(const std::string& method, const std::string& target, const std::string& token, const std::string& body,
                std::string& answer);

private:
    int fd_;
    std::string buffer_;
};

struct LoadResult {
    std::string name;
    std::size_t requests = 0;
    std::size_t failures = 0;
    double seconds = 0;
    double p50_ms = 0;
    double p99_ms = 0;
    double per_second() const { return seconds > 0 ? requests / seconds : 0; }
};

// One row of the Markdown table the benchmarks print: name, count, req/s,
// p50 ms, p99 ms, failures.
std::string table_row(const LoadResult& result);

// Runs `step` (one request; returns true when it succeeded) from `workers`
// threads until `duration` has passed or `max_requests` were made.
LoadResult run_load(const std::string& name, int workers, std::chrono::milliseconds duration, std::size_t max_requests,
                    const std::function<std::function<bool()>(int worker)>& make_step);

// The same measurement for an in-process operation (one thread).
LoadResult run_local(const std::string& name, std::chrono::milliseconds duration, std::size_t max_runs,
                     const std::function<void()>& step);

}  // namespace kov::bench
