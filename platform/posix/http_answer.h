// The metrics listener's side of HTTP/1.1: a request's head in, the whole reply out. Only
// GET /metrics is served; the connection closes after each reply.
#pragma once

#include <string>
#include <string_view>

namespace platform::metrics {

struct Document {
    std::string body;  // empty until the program publishes one
    std::string content_type = "text/plain; charset=utf-8";
};

// True once `received` holds a whole head (up to its empty line).
bool head_complete(std::string_view received);

// The reply to the head received: the document, or 404 for any other path, 405 for any other
// method, 400 for what is no request, 431 when the head did not end within the bound.
std::string http_answer(std::string_view head, bool complete, const Document& document);

}  // namespace platform::metrics
