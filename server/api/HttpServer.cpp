#include "server/api/HttpServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "server/api/Errors.h"
#include "server/api/Limits.h"

namespace records {
namespace {

// Why the body of the request being read on this thread was cut short, for the error handler.
thread_local const char* tlsBodyRefusal = nullptr;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

Request toRequest(const httplib::Request& in, std::string body) {
    Request r;
    r.method = in.method;
    r.target = in.target;
    for (const auto& [k, v] : in.headers) r.headers.emplace_back(lower(k), v);
    r.body = std::move(body);
    r.peer = in.remote_addr;
    return r;
}

void send(const Response& from, httplib::Response& to) {
    to.status = from.status;
    for (const auto& [k, v] : from.headers)
        if (lower(k) != "content-type") to.set_header(k, v);
    to.set_content(from.body, from.header("content-type").empty() ? "application/json" : from.header("content-type"));
}

// The body's limit for a path: a run's file, or a small JSON body.
size_t bodyLimit(const httplib::Request& req) {
    return req.path == "/v1/runs" ? limits::kRunFileBytes : limits::kJsonBodyBytes;
}

}  // namespace

struct HttpServer::Impl {
    explicit Impl(Api& a) : api(a) {}
    Api& api;
    httplib::Server server;
    int listening = -1;  // the listening socket, to widen its backlog once bound
    void install();
    void withBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
};

// Bodies are read by us, chunk by chunk: kept up to the path's limit and dropped past it (read to the
// end all the same, so the client hears 413 rather than a reset), and cut off when they arrive too
// slowly.
void HttpServer::Impl::withBody(const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
    tlsBodyRefusal = nullptr;
    // A request with neither a length nor chunks has no body (the library would wait for the
    // connection to close instead).
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
        send(api.handle(toRequest(req, "")), res);
        return;
    }
    const size_t limit = bodyLimit(req);
    auto lastBytes = std::chrono::steady_clock::now();
    const auto deadline = lastBytes + std::chrono::seconds(limits::kBodySeconds);
    std::string body;
    size_t total = 0;
    const bool complete = reader([&](const char* data, size_t length) {
        lastBytes = std::chrono::steady_clock::now();
        if (lastBytes > deadline) {
            tlsBodyRefusal = errors::kTimeout;
            return false;
        }
        total += length;
        if (total > limits::kDrainBytes) {  // a body without a length that goes on and on
            tlsBodyRefusal = errors::kTooLarge;
            return false;
        }
        // One byte past the limit is enough for the API to see the body is too large.
        if (body.size() <= limit) body.append(data, std::min(length, limit + 1 - body.size()));
        return true;
    });
    if (!complete) {
        // The library gave up reading: a malformed body, or one whose next bytes did not come within
        // the read timeout (then the error handler says so).
        const auto quiet = std::chrono::steady_clock::now() - lastBytes;
        if (!tlsBodyRefusal && quiet >= std::chrono::milliseconds(limits::kReadSeconds * 900)) tlsBodyRefusal = errors::kTimeout;
        return;
    }
    send(api.handle(toRequest(req, std::move(body))), res);
}

void HttpServer::Impl::install() {
    server.set_read_timeout(limits::kReadSeconds, 0);
    server.set_write_timeout(limits::kWriteSeconds, 0);
    server.set_keep_alive_max_count(limits::kRequestsPerConnection);
    // Past kDrainBytes a body with a length is refused before it is read, one without by withBody.
    server.set_payload_max_length(limits::kDrainBytes);
    server.new_task_queue = [] { return new httplib::ThreadPool(limits::kHttpThreads); };

    const std::string any = R"(.*)";
    auto plain = [this](const httplib::Request& req, httplib::Response& res) {
        send(api.handle(toRequest(req, req.body)), res);
    };
    auto reading = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        withBody(req, res, reader);
    };
    server.Get(any, plain);
    server.Options(any, plain);
    server.Delete(any, reading);
    server.Post(any, reading);
    server.Put(any, reading);
    server.Patch(any, reading);

    // The library's own refusals (a header line over 8 KB, a body past kDrainBytes, a request it
    // cannot parse, a body cut short) come here without a body: they get the API's JSON errors.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Response r;
        // A length past the limit is the answer whatever became of the bytes that came.
        if (res.status == 413 || tlsBodyRefusal == errors::kTooLarge) {
            r = errors::response(413, errors::kTooLarge, "The request body is far larger than any endpoint takes.");
        } else if (tlsBodyRefusal == errors::kTimeout) {
            r = errors::response(408, errors::kTimeout, "The request body did not arrive in time.");
        } else if (res.status == 414) {
            r = errors::response(414, errors::kBadRequest, "The request's path and query are too long.");
        } else if (res.status == 431) {
            r = errors::response(431, errors::kHeadersTooLarge, "The request's headers are too large.");
        } else if (res.status == 404) {
            r = errors::response(404, errors::kNotFound, "There is nothing at this path.");
        } else {
            r = errors::response(res.status >= 400 ? res.status : 400, errors::kBadRequest,
                                 "The request is not one this service can read.");
        }
        tlsBodyRefusal = nullptr;
        send(r, res);
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(errors::response(500, errors::kInternal, "The service failed to answer this request."), res);
    });
}

HttpServer::HttpServer(Api& api) : impl_(std::make_unique<Impl>(api)) { impl_->install(); }
HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port, std::string& error) {
    impl_->server.set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        impl_->listening = int(sock);
    });
    int bound = port;
    if (port == 0) {
        bound = impl_->server.bind_to_any_port(host);
        if (bound < 0) error = "cannot bind " + host + ":0";
    } else if (!impl_->server.bind_to_port(host, port)) {
        error = "cannot bind " + host + ":" + std::to_string(port);
        bound = -1;
    }
    // The library listens with a backlog of 5: a burst of new connections past that waits for the
    // client's SYN to be sent again, a second or more. Listening again widens the queue.
    if (bound >= 0 && impl_->listening >= 0) ::listen(impl_->listening, limits::kListenBacklog);
    return bound < 0 ? -1 : bound;
}

void HttpServer::serve() { impl_->server.listen_after_bind(); }
void HttpServer::stop() { impl_->server.stop(); }

}  // namespace records
