/*
 * Finds out whether a kov-server answers at a loopback address. A service origin is first turned
 * into a host and port; the probe then connects, sends one GET /health, reads the answer and
 * checks its status and JSON body. Sockets are non-blocking, and the connecting, sending and
 * reading waits share one deadline, so a slow step leaves less time for the next. Failures on the
 * way are not told apart: each ends as a plain "no".
 */
#include "services/gateway_probe.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <nlohmann/json.hpp>
#include <regex>

namespace kov::shell::services {
namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptor on every way out of a probe. It may hold -1, for no connection; copying is
// barred because two owners would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A hang-up or an error also counts as ready, so that the caller's next socket call meets it and
// can tell what happened.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, remaining_ms(deadline));
        if (ready > 0) return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// A connected non-blocking socket to the address, or -1.
int connect_before(const GatewayAddress& address, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const auto port = std::to_string(address.port);
    if (::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int connected = -1;
    for (addrinfo* entry = found; entry != nullptr && connected < 0; entry = entry->ai_next) {
        const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        bool ok = ::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0;
        // A non-blocking connect usually reports EINPROGRESS. The socket turns writable when the
        // attempt ends, whether it worked or not, so SO_ERROR has to tell which.
        if (!ok && errno == EINPROGRESS && wait_for(fd, POLLOUT, deadline)) {
            int error = 0;
            socklen_t length = sizeof error;
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (ok) {
            connected = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The whole answer (the request asks the server to close after it), or what
// came before the deadline or the size limit.
std::string read_answer(int fd, Clock::time_point deadline) {
    constexpr std::size_t kLimit = 16 * 1024;
    std::string received;
    char buffer[1024];
    // The limit is checked before each read, so the result can pass it by up to 1023 bytes: 16383
    // received plus a full buffer makes 17407.
    while (received.size() < kLimit) {
        if (!wait_for(fd, POLLIN, deadline)) break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    return received;
}

}  // namespace

// An IPv6 host needs brackets to keep its colons apart from the port's: "::1" with 8790 gives
// "[::1]:8790".
std::string GatewayAddress::listen_argument() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<GatewayAddress> local_gateway(std::string_view service_origin) {
    static const std::regex origin_pattern(R"(http://(127\.0\.0\.1|localhost|\[::1\])(?::(\d{1,5}))?/?)",
                                           std::regex::icase);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(service_origin.begin(), service_origin.end(), match, origin_pattern)) return std::nullopt;
    std::string host = match[1].str();
    // The host is kept without brackets, as getaddrinfo takes it; listen_argument puts them back.
    if (host == "[::1]") host = "::1";
    unsigned port = 80;
    if (match[2].matched) {
        const auto digits = match[2].str();
        // The pattern allows at most five digits, so the number can't overflow: 99999 is read in
        // full and then refused by the range check.
        std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (port == 0 || port > 65535) return std::nullopt;
    }
    return GatewayAddress{host, static_cast<std::uint16_t>(port)};
}

bool names_kov_server(std::string_view http_answer) {
    static const std::regex success(R"(HTTP/1\.[01] 2\d\d( .*)?)");
    const auto line_end = http_answer.find("\r\n");
    const auto body_start = http_answer.find("\r\n\r\n");
    if (line_end == std::string_view::npos || body_start == std::string_view::npos) return false;
    const std::string status_line(http_answer.substr(0, line_end));
    if (!std::regex_match(status_line, success)) return false;
    // With exceptions turned off, a body that is cut short or isn't JSON gives a discarded value,
    // which is not an object and so counts as no.
    const auto body = nlohmann::json::parse(http_answer.substr(body_start + 4), nullptr, false);
    if (!body.is_object()) return false;
    const auto service = body.find("service");
    return service != body.end() && service->is_string() && *service == "kov-server";
}

bool kov_server_answers(const GatewayAddress& address, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Socket socket(connect_before(address, deadline));
    if (socket.fd() < 0) return false;
    const std::string request = "GET /health HTTP/1.1\r\nHost: " + address.listen_argument() +
                                "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
    if (!send_all(socket.fd(), request, deadline)) return false;
    return names_kov_server(read_answer(socket.fd(), deadline));
}

std::string origin_of(const GatewayAddress& address) { return "http://" + address.listen_argument(); }

}  // namespace kov::shell::services
