// Helpers for the HTTP tests of the AI, statistics and notifications services:
// a note envelope, and a client that holds a Server-Sent Events stream open
// and reads it as it arrives.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kov::test {

// A note envelope with one paragraph per text and an optional mood.
std::string note_envelope(const std::vector<std::string>& paragraphs, const nlohmann::json& mood = nullptr);

// An open `GET /notifications/stream` (chunked body decoded as it comes).
class EventStream {
public:
    EventStream(std::uint16_t port, const std::string& token);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    int status() const { return status_; }
    // The response head, lower-cased.
    const std::string& head() const { return head_; }
    // Reads until the body received so far (from the start) holds `text` or the
    // time runs out; returns whether it does.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout);
    // Reads until the body has ended properly (its last chunk came) or the
    // time runs out; returns whether it has.
    bool wait_for_end(std::chrono::milliseconds timeout);
    // The decoded body received so far.
    const std::string& body() const { return body_; }
    // The `data:` JSON of every `notification` event received so far.
    std::vector<nlohmann::json> notifications() const;

private:
    bool read_some(std::chrono::milliseconds timeout);
    void decode();

    int fd_ = -1;
    int status_ = 0;
    std::string head_;
    std::string raw_;   // bytes after the head, still chunk-encoded
    std::string body_;  // decoded body
    bool ended_ = false;
};

}  // namespace kov::test
