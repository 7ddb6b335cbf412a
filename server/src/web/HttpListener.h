#pragma once
// The server's HTTP listener: routes of method + path pattern to handlers, served by a
// small pool of event-driven threads. A connection must deliver its request line, headers
// and body within the read deadline (a client trickling bytes is cut off, however steadily
// it trickles); connections are capped per client address (a newcomer past its address's
// cap closes that address's connection waiting longest for its request, so slow clients
// cannot keep a newcomer from their own address out) and in all, the latter held below the process's descriptor limit,
// read at start.
//
// Handlers run on the listener's threads, several at once: they must be thread-safe.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web/RoutePattern.h"

namespace server {

struct HttpRequest {
    std::string method;      // "GET", "POST"; a HEAD runs the GET routes
    std::string path;        // without the query
    std::string remoteAddr;  // the caller's IP address
    std::string contentType;
    std::string body;
    std::vector<std::string> matches;                // the path pattern's groups; [0] is the whole path
    std::multimap<std::string, std::string> params;  // the query's and a form body's fields
    std::map<std::string, std::string> files;        // the parts of a multipart form body, by name

    bool hasParam(const std::string& key) const { return params.count(key) != 0; }
    std::string param(const std::string& key) const;  // the first value, or ""
    bool isMultipart() const { return contentType.rfind("multipart/form-data", 0) == 0; }
    bool hasFile(const std::string& name) const { return files.count(name) != 0; }
    std::string file(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";

    void set(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
};

class HttpListener {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    struct Settings {
        int threads = 8;                     // polling threads, each running its connections' handlers
        int maxConnections = 1024;           // in all (also held below the descriptor limit)
        int maxConnectionsPerAddress = 32;
        int readDeadlineSeconds = 10;        // request line + headers + body, from the request's start
        int idleSeconds = 5;                 // a kept-alive connection silent this long is closed
        std::size_t maxBodyBytes = 4 * 1024 * 1024;  // larger bodies answer 413
    };

    explicit HttpListener(Settings settings);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Routes are matched in the order added; the whole path must match `pattern`.
    // Add them all before start().
    void get(const std::string& pattern, Handler handler) { route("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, Handler handler) { route("POST", pattern, std::move(handler)); }
    void route(const std::string& method, const std::string& pattern, Handler handler);

    // Binds host:port (port 0: a free port, see port()); connections wait in the backlog
    // until start(). False with `error` set.
    bool bind(const std::string& host, int port, std::string& error);
    // Serves the bound port; false with `error` set.
    bool start(std::string& error);
    int port() const { return port_; }
    // The total cap in force once started (the setting, lowered to fit the descriptor limit).
    int connectionCap() const { return connectionCap_; }
    // Closes the listener and every connection; waits for running handlers.
    void stop();

    // The answer for one complete request, without a socket: the route's handler, 404 when
    // none matches, 500 when the handler throws.
    void dispatch(HttpRequest& request, HttpResponse& response) const;

    // The total cap for a descriptor limit of `fileLimit` (0: none known).
    static int capFor(int configured, long fileLimit);

    struct Impl;

private:
    struct Route {
        std::string method;
        RoutePattern pattern;
        Handler handler;
    };

    Settings settings_;
    std::vector<Route> routes_;
    std::unique_ptr<Impl> impl_;
    int listenFd_ = -1;  // bound, not yet served
    int port_ = 0;
    int connectionCap_ = 0;
};

}  // namespace server
