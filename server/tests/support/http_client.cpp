/*
 * Sends one HTTP/1.1 request to a server on the loopback address over a plain socket and splits
 * the answer into status, headers and body. Each call opens its own connection and asks the server
 * to close it, so the end of the stream marks the end of the answer. A failure to open, bind or
 * connect throws, and so does an answer without a complete head, while a send that breaks off does
 * not. A chunked body is joined before it is returned.
 */
#include "support/http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace kov::test {

// Header names are stored in lower case, so the name has to be given that way. A missing header
// gives an empty string.
std::string HttpResult::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string{} : it->second;
}

// Each chunk is a size in hex, a line break, the data and another line break. In
// "3\r\nabc\r\n0\r\n\r\n" the first line ends at 1, the data starts at 3, and the next size is at
// 1 + 2 + 3 + 2 = 8, where the 0 ends the loop.
static std::string dechunk(const std::string& body) {
    std::string out;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t line_end = body.find("\r\n", pos);
        if (line_end == std::string::npos) break;
        size_t size = std::stoul(body.substr(pos, line_end - pos), nullptr, 16);
        if (size == 0) break;
        out += body.substr(line_end + 2, size);
        pos = line_end + 2 + size + 2;
    }
    return out;
}

HttpResult send_request(std::uint16_t port, const HttpCall& call) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    // Binding to a chosen local address makes the server see the call as coming from there. The
    // port stays 0, so the system picks a free one.
    if (!call.from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, call.from.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot send from " + call.from);
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("connect failed");
    }
    // The limit of 30 seconds applies to each wait for data and not to the whole answer. When it
    // runs out, recv fails and the read loop ends as it does on a close.
    timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string request = call.method + " " + call.target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n";
    bool has_length = false;
    for (const auto& [name, value] : call.headers) {
        request += name + ": " + value + "\r\n";
        // A caller that sets either header itself keeps full control of the framing, even with a
        // length that does not match the body.
        if (name == "Content-Length" || name == "Transfer-Encoding") has_length = true;
    }
    // Methods that normally carry a body get a length even when it is empty, so the server is told
    // that nothing follows.
    if (!has_length && (!call.body.empty() || call.method == "POST" || call.method == "PUT" || call.method == "PATCH"))
        request += "Content-Length: " + std::to_string(call.body.size()) + "\r\n";
    request += "\r\n" + call.body;
    size_t sent = 0;
    while (sent < request.size()) {
        // Without MSG_NOSIGNAL a server that has already closed the connection would end the test
        // process with SIGPIPE. One send may take only part of the data, hence the loop.
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may answer early (413) and stop reading
        sent += static_cast<size_t>(n);
    }
    std::string raw;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        raw.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    HttpResult result;
    size_t head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos) throw std::runtime_error("no HTTP answer");
    std::string head = raw.substr(0, head_end);
    // In "HTTP/1.1 200 OK" the version and the space take 9 characters, so the three digits of the
    // status start at index 9.
    result.status = std::stoi(head.substr(9, 3));
    size_t line_start = head.find("\r\n") + 2;
    while (line_start < head.size()) {
        size_t line_end = head.find("\r\n", line_start);
        std::string line =
            head.substr(line_start, line_end == std::string::npos ? std::string::npos : line_end - line_start);
        size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        // The cast to unsigned char matters because tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        result.headers.emplace(name, value);
        // The head was cut before its closing blank line, so the last header has no line break
        // after it and ends the loop here.
        if (line_end == std::string::npos) break;
        line_start = line_end + 2;
    }
    result.body = raw.substr(head_end + 4);
    if (result.header("transfer-encoding") == "chunked") result.body = dechunk(result.body);
    return result;
}

}  // namespace kov::test
