#include "common/log.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/utc_time.hpp"

namespace kov::common {
namespace {

std::atomic<LogFormat> chosen_format{LogFormat::text};
std::mutex write_mutex;

// The text on one line: line breaks and other control characters become spaces.
std::string one_line(std::string_view text) {
    std::string out(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

std::string json_string(std::string_view text) {
    static const char* digits = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            out += "\\u00";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

std::string json_start(const char* level) {
    auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return "{\"time\":" + json_string(format_iso_millis(now)) + ",\"level\":\"" + level + "\"";
}

// Writes the line and its newline with one call, under the lock.
void write_line(std::string line) {
    line.push_back('\n');
    std::lock_guard lock(write_mutex);
    std::size_t written = 0;
    while (written < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

void set_log_format(LogFormat format) { chosen_format = format; }

void log_request(std::string_view method, std::string_view path, int status, double milliseconds) {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1f", milliseconds);
    if (chosen_format == LogFormat::json) {
        write_line(json_start("info") + ",\"method\":" + json_string(method) + ",\"path\":" + json_string(path) +
                   ",\"status\":" + std::to_string(status) + ",\"ms\":" + elapsed + "}");
        return;
    }
    write_line(one_line(method) + " " + one_line(path) + " " + std::to_string(status) + " " + elapsed + "ms");
}

void log_failure(std::string_view work, std::string_view cause) {
    if (chosen_format == LogFormat::json) {
        write_line(json_start("error") + ",\"work\":" + json_string(work) + ",\"cause\":" + json_string(cause) + "}");
        return;
    }
    write_line("kov-server: " + one_line(work) + " failed: " + one_line(cause));
}

void log_event(std::string_view message) {
    if (chosen_format == LogFormat::json) {
        write_line(json_start("info") + ",\"message\":" + json_string(message) + "}");
        return;
    }
    write_line("kov-server: " + one_line(message));
}

}  // namespace kov::common
