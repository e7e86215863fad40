/*
 * Measures latency by sending blocking HTTP requests over kept-open connections from several
 * threads. A connection keeps bytes it has read past one answer for the next request, so it serves
 * one thread at a time. The runner lets each thread make its own step, times every call and merges
 * the times once the thread is finished; in-process work goes through the same path with a single
 * thread.
 */
#include "load_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kov::bench {

Connection::Connection(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the server");
    // Sends small requests at once instead of holding them back to be joined with later data, a
    // delay that would show up in the latencies.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Connection::~Connection() { ::close(fd_); }

int Connection::request(const std::string& method, const std::string& target, const std::string& token,
                        const std::string& body, std::string& answer) {
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    // send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an error return
    // instead of a signal that ends the process.
    for (size_t sent = 0; sent < request.size();) {
        ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        sent += static_cast<size_t>(n);
    }
    char chunk[65536];
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) throw std::runtime_error("connection closed");
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    // In "HTTP/1.1 200 OK" the status starts at character 9.
    int status = std::stoi(buffer_.substr(9, 3));
    size_t length = 0;
    size_t at = buffer_.find("Content-Length: ");
    // The name is matched in exactly this spelling and only within the head, not in the body. Its
    // text is 16 characters long. Without the header, the body is taken as empty.
    if (at != std::string::npos && at < head_end) length = std::stoul(buffer_.substr(at + 16));
    while (buffer_.size() < head_end + 4 + length) {
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) throw std::runtime_error("connection closed");
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    answer = buffer_.substr(head_end + 4, length);
    // Removes just this answer: with head_end 120 and length 300, that is 424 bytes. A leftover
    // would be read as the start of the next answer.
    buffer_.erase(0, head_end + 4 + length);
    return status;
}

// Sorts the caller's list in place. With 250 times, p50 is index 125 and p99 index 247; with none,
// the percentiles stay 0.
static void summarise(LoadResult& result, std::vector<double>& latencies) {
    std::sort(latencies.begin(), latencies.end());
    result.requests = latencies.size();
    if (latencies.empty()) return;
    result.p50_ms = latencies[latencies.size() / 2];
    result.p99_ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
}

LoadResult run_load(const std::string& name, int workers, std::chrono::milliseconds duration, std::size_t max_requests,
                    const std::function<std::function<bool()>(int worker)>& make_step) {
    LoadResult result;
    result.name = name;
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<std::size_t> issued{0}, failures{0};
    auto started = std::chrono::steady_clock::now();
    auto deadline = started + duration;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            // Runs inside the worker, so makers are called at the same time and connecting counts
            // in the total seconds but not in a latency. An exception that leaves the thread ends
            // the whole process.
            auto step = make_step(w);
            std::vector<double> mine;
            // The counter is shared, so max_requests limits all workers together. A step begun
            // before the deadline is still finished, and a failed one counts as a request too.
            while (std::chrono::steady_clock::now() < deadline && issued++ < max_requests) {
                auto begin = std::chrono::steady_clock::now();
                bool ok = step();
                mine.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
                if (!ok) ++failures;
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (auto& thread : threads) thread.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.failures = failures;
    summarise(result, latencies);
    return result;
}

LoadResult run_local(const std::string& name, std::chrono::milliseconds duration, std::size_t max_runs,
                     const std::function<void()>& step) {
    // The step reports nothing, so it counts as a success. Capturing it by reference works because
    // run_load joins its thread before it returns.
    return run_load(name, 1, duration, max_runs, [&](int) {
        return [&step] {
            step();
            return true;
        };
    });
}

std::string table_row(const LoadResult& result) {
    char line[256];
    // A row that doesn't fit the buffer is cut short.
    std::snprintf(line, sizeof line, "| %s | %zu | %.0f | %.2f | %.2f | %zu |", result.name.c_str(), result.requests,
                  result.per_second(), result.p50_ms, result.p99_ms, result.failures);
    return line;
}

}  // namespace kov::bench
