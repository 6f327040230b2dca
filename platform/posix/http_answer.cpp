#include "posix/http_answer.h"

namespace platform::metrics {
namespace {

std::string reply(const char* status, std::string_view type, std::string_view body,
                  std::string_view extra = {}) {
    std::string out = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + std::string(type) +
                      "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n" + std::string(extra) + "\r\n";
    return out.append(body);
}

std::string plain(const char* status, std::string_view why, std::string_view extra = {}) {
    return reply(status, "text/plain; charset=utf-8", std::string(why) + "\n", extra);
}

}  // namespace

bool head_complete(std::string_view received) {
    return received.find("\r\n\r\n") != std::string_view::npos ||
           received.find("\n\n") != std::string_view::npos;
}

std::string http_answer(std::string_view head, bool complete, const Document& document) {
    if (!complete) return plain("431 Request Header Fields Too Large", "request too large");
    std::string_view line = head.substr(0, head.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.substr(second + 1).substr(0, 5) != "HTTP/")
        return plain("400 Bad Request", "not an HTTP request");
    std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, second - first - 1);
    std::string_view path = target.substr(0, target.find('?'));
    if (path != "/metrics") return plain("404 Not Found", "only /metrics is served here");
    if (method != "GET") return plain("405 Method Not Allowed", "only GET", "Allow: GET\r\n");
    return reply("200 OK", document.content_type, document.body);
}

}  // namespace platform::metrics
