#pragma once
// The API served over HTTP with cpp-httplib: every request of every method goes to Api::handle, with
// the limits of Limits.h on bodies, headers and slow clients, and errors of the library itself
// (a header line too long, a body too large or too slow) answered as the API's JSON errors.
#include <memory>
#include <string>

#include "server/api/Api.h"

namespace records {

class HttpServer {
public:
    explicit HttpServer(Api& api);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (port 0 picks a free one); the port bound, or -1 with a reason in error.
    int bind(const std::string& host, int port, std::string& error);
    // Serves until stop() (from any thread).
    void serve();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace records
