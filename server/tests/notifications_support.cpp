/*
 * Builds note bodies for the tests and reads a Server-Sent Events response over a plain socket.
 * The EventStream constructor sends the request and reads the head, and what follows the head
 * stays in raw_. From there decode() moves finished chunks to body_, which only grows. No thread
 * reads in the background, so after construction new data arrives only inside wait_for() and
 * wait_for_end(), and notifications() sees just what those calls have read.
 */
#include "notifications_support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace kov::test {

std::string note_envelope(const std::vector<std::string>& paragraphs, const nlohmann::json& mood) {
    nlohmann::json blocks = nlohmann::json::array();
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // Block ids follow the position: two paragraphs become "b0" and "b1".
        blocks.push_back({{"id", "b" + std::to_string(i)},
                          {"type", "paragraph"},
                          {"attrs", nlohmann::json::object()},
                          {"content", {{{"text", paragraphs[i]}, {"marks", nlohmann::json::array()}}}},
                          {"children", nlohmann::json::array()},
                          {"annotations", nlohmann::json::array()}});
    }
    nlohmann::json value = {
        {"format", "kov.document"},
        {"version", 1},
        {"document",
         {{"id", "doc"}, {"version", 1}, {"blocks", blocks}, {"crossBlockAnnotations", nlohmann::json::array()}}}};
    // The default argument arrives as JSON null, and then the key is left out altogether instead
    // of being sent as null.
    if (!mood.is_null()) value["mood"] = mood;
    return value.dump(2);
}

EventStream::EventStream(std::uint16_t port, const std::string& token) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("connect failed");
    }
    std::string request = "GET /notifications/stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAccept: text/event-stream\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    request += "\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it
    // SIGPIPE would end the whole test process. A partial send counts as a failure too.
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        throw std::runtime_error("send failed");
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The head may arrive in several pieces, so the blank line is looked for in everything
    // gathered so far.
    while (raw_.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (!read_some(std::chrono::milliseconds(200)) && raw_.empty()) continue;
    }
    auto end = raw_.find("\r\n\r\n");
    if (end == std::string::npos) throw std::runtime_error("no response head");
    head_ = raw_.substr(0, end);
    // Header names may come in any case, and decode() looks for its header in lower case. The
    // unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    std::transform(head_.begin(), head_.end(), head_.begin(), [](unsigned char c) { return std::tolower(c); });
    // In "http/1.1 200 ok" the version and the space take nine characters, so the code is the
    // three characters from offset 9.
    status_ = std::stoi(head_.substr(9, 3));
    // Drops the head and its four-byte blank line. Body bytes that came in the same read remain,
    // and the decode() below makes them visible before the first wait.
    raw_.erase(0, end + 4);
    decode();
}

EventStream::~EventStream() {
    if (fd_ >= 0) ::close(fd_);
}

// Returns false on a timeout, an error and a closed connection alike, so a caller cannot tell a
// quiet stream from a finished one by this result; raw_ changes only when it returns true.
bool EventStream::read_some(std::chrono::milliseconds timeout) {
    pollfd descriptor{fd_, POLLIN, 0};
    if (::poll(&descriptor, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[8192];
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    raw_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Moves every complete chunk from raw_ to body_ (bodies that are not chunked
// are taken as they come).
void EventStream::decode() {
    // A body without chunks has no end marker here, so ended_ stays false and wait_for_end() can
    // only time out on it.
    if (head_.find("transfer-encoding: chunked") == std::string::npos) {
        body_ += raw_;
        raw_.clear();
        return;
    }
    for (;;) {
        auto line = raw_.find("\r\n");
        if (line == std::string::npos) return;
        std::size_t size = std::stoul(raw_.substr(0, line), nullptr, 16);
        // A chunk is taken only when its size line, data and closing line break are all there. For
        // "5\r\nhello\r\n" that is 1 + 2 + 5 + 2 = 10 bytes; with fewer, raw_ stays untouched
        // until the next read.
        if (raw_.size() < line + 2 + size + 2) return;
        body_ += raw_.substr(line + 2, size);
        raw_.erase(0, line + 2 + size + 2);
        if (size == 0) {
            ended_ = true;
            return;
        }
    }
}

bool EventStream::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The body is checked before the clock, so text that has already arrived is found even with a
    // zero timeout.
    while (body_.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (read_some(std::min(left, std::chrono::milliseconds(100)))) decode();
    }
    return true;
}

bool EventStream::wait_for_end(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (read_some(std::min(left, std::chrono::milliseconds(100)))) decode();
    }
    return true;
}

std::vector<nlohmann::json> EventStream::notifications() const {
    std::vector<nlohmann::json> events;
    std::size_t start = 0;
    // Each event ends with an empty line. An event whose end has not arrived yet is left out, and
    // since body_ is not consumed, a later call returns the earlier events again.
    for (auto end = body_.find("\n\n"); end != std::string::npos; end = body_.find("\n\n", start)) {
        auto block = body_.substr(start, end - start);
        start = end + 2;
        // rfind with position 0 is a prefix test. Comments such as the keep-alive and events of
        // other types fail it and are skipped.
        if (block.rfind("event: notification\ndata: ", 0) == 0) {
            events.push_back(nlohmann::json::parse(block.substr(block.find("data: ") + 6)));
        }
    }
    return events;
}

}  // namespace kov::test
