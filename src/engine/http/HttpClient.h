#pragma once
// HTTP client on curl's multi interface, driven from the frame loop.
//
// `step()` runs once per frame on the main thread (the engine's HTTP step); it advances
// every transfer without blocking and calls the completion of each finished transfer from
// inside step(), on the main thread, in the order the transfers ended. No threads.
//
// Ownership: `send` returns a handle. Destroying or cancelling the handle drops the request
// without calling its completion, so a routine or component that holds the handle takes its
// request with it when it goes away. `detach()` hands ownership to the client (the request
// then runs to completion). A request may also be bound to a lifetime token (a weak_ptr):
// once the token expires the request is dropped without a completion.

#include "engine/http/HttpRequest.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

using HttpCompletion = std::function<void(const HttpResponse&)>;

class HttpClient;

class HttpHandle {
public:
    HttpHandle() = default;
    HttpHandle(HttpHandle&& o) noexcept;
    HttpHandle& operator=(HttpHandle&& o) noexcept;
    HttpHandle(const HttpHandle&) = delete;
    HttpHandle& operator=(const HttpHandle&) = delete;
    ~HttpHandle();

    // Drops the request (no completion). Safe on an empty or finished handle.
    void cancel();
    // The request runs on without an owner.
    void detach();
    // Still queued or transferring (false once its completion has run or it was dropped).
    bool pending() const;
    explicit operator bool() const { return id_ != 0; }

private:
    friend class HttpClient;
    HttpHandle(std::weak_ptr<HttpClient*> client, std::uint64_t id) : client_(std::move(client)), id_(id) {}
    std::weak_ptr<HttpClient*> client_;
    std::uint64_t id_ = 0;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // drops every request without completions
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    [[nodiscard]] HttpHandle send(HttpRequest request, HttpCompletion done);
    // Bound to `owner`: dropped silently when the token expires.
    void send(HttpRequest request, HttpCompletion done, std::weak_ptr<const void> owner);

    void step();
    // Runs `call` at the start of the next step() (main thread). Lets loads that need no
    // transfer still complete asynchronously, like every other completion.
    void defer(std::function<void()> call);
    // Drops every request and deferred call without completions.
    void cancelAll();
    std::size_t pendingCount() const;

    // Internal (handles): whether `id` is still in flight, and dropping it.
    bool isPending(std::uint64_t id) const;
    void cancel(std::uint64_t id);
    void release(std::uint64_t id);  // detach

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<HttpClient*> self_;  // handles hold a weak_ptr so they outlive the client safely
};

} // namespace engine
