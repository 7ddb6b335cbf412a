/*
 * Runs HTTP requests on the caller's thread through one curl multi handle, without blocking the
 * frame loop. send() sets up a Transfer and registers it, and each step() moves the data along and
 * then calls the completions of finished requests. A request is pending for as long as its
 * Transfer is in the map; dropping it from there ends it without calling its completion. Handles
 * reach the client through a weak reference, so they may outlive it, and requests bound to an
 * owner are dropped once that owner expires.
 */
#include "engine/http/HttpClient.h"

#include "core/Log.h"

#include <curl/curl.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Answers larger than this are cut off as a failed transfer rather than filling memory.
constexpr std::size_t kMaxBody = 64u * 1024u * 1024u;

// curl's global setup must be done before other curl calls, and call_once lets several clients
// share it.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds what curl keeps pointers to during a request. It lives behind a unique_ptr, so its address
// stays the same when the map grows; the write callback and CURLINFO_PRIVATE depend on that.
struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;  // keeps the body alive while curl reads it
    std::string received;
    bool tooLarge = false;
    HttpCompletion done;
    bool bound = false;                 // tied to `owner`
    std::weak_ptr<const void> owner;

    ~Transfer() {
        // The easy handle goes first because it still refers to the form and the header list.
        if (easy) curl_easy_cleanup(easy);
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
    }
    // The flag is needed because an empty weak_ptr also counts as expired; without it, requests
    // sent with no owner would be dropped at the next step().
    bool ownerGone() const { return bound && owner.expired(); }
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->received.size() + n > kMaxBody) {
        // Lets step() report the size limit instead of curl's general write error.
        t->tooLarge = true;
        return 0;  // makes curl fail the transfer
    }
    t->received.append(data, n);
    return n;
}

} // namespace

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    std::uint64_t nextId = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    std::vector<std::function<void()>> deferred;

    Impl() {
        initCurlOnce();
        multi = curl_multi_init();
    }
    ~Impl() {
        // Easy handles are taken out of the multi handle before they are freed, and the multi
        // handle is cleaned up last, as curl requires.
        for (auto& [id, t] : transfers) curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        curl_multi_cleanup(multi);
    }

    // An unknown id is ignored, so cancelling a request that has already finished does nothing.
    void drop(std::uint64_t id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return;
        curl_multi_remove_handle(multi, it->second->easy);
        transfers.erase(it);
    }

    std::uint64_t start(HttpRequest request, HttpCompletion done, bool bound, std::weak_ptr<const void> owner) {
        auto t = std::make_unique<Transfer>();
        t->id = nextId++;
        t->request = std::move(request);
        t->done = std::move(done);
        t->bound = bound;
        t->owner = std::move(owner);
        CURL* e = curl_easy_init();
        t->easy = e;
        // Refers to the copy stored in the Transfer, not to the moved-from parameter, because curl
        // keeps a pointer into the body.
        const HttpRequest& r = t->request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // Keeps curl from using signals for its timeouts, which does not mix well with threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Addresses come from server answers: allow only web protocols, so no answer can
        // point a request at a local file or another scheme.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, r.connectTimeoutSec);
        curl_easy_setopt(e, CURLOPT_TIMEOUT, r.totalTimeoutSec);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        for (const auto& [name, value] : r.headers) {
            std::string line = name + ": " + value;
            t->headers = curl_slist_append(t->headers, line.c_str());
        }
        if (r.method == HttpRequest::Method::POST) {
            // Parts take precedence: when there are some, body and contentType are not sent.
            if (!r.parts.empty()) {
                t->mime = curl_mime_init(e);
                for (const MultipartPart& p : r.parts) {
                    curl_mimepart* part = curl_mime_addpart(t->mime);
                    curl_mime_name(part, p.name.c_str());
                    curl_mime_data(part, p.data.data(), p.data.size());
                    if (!p.fileName.empty()) {
                        curl_mime_filename(part, p.fileName.c_str());
                        curl_mime_type(part, p.contentType.empty() ? "application/octet-stream" : p.contentType.c_str());
                    } else if (!p.contentType.empty()) {
                        curl_mime_type(part, p.contentType.c_str());
                    }
                }
                curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
            } else {
                curl_easy_setopt(e, CURLOPT_POST, 1L);
                // curl does not copy this data, so the stored request must stay unchanged until
                // the transfer ends. The explicit size lets the body contain zero bytes.
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                if (!r.contentType.empty()) {
                    std::string line = "Content-Type: " + r.contentType;
                    t->headers = curl_slist_append(t->headers, line.c_str());
                }
            }
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        // Set only now because the Content-Type line may have been appended last, or may have
        // created the list.
        if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        // This only registers the request; its data moves when step() runs.
        curl_multi_add_handle(multi, e);
        std::uint64_t id = t->id;
        transfers.emplace(id, std::move(t));
        return id;
    }
};

// --- HttpHandle ---

HttpHandle::HttpHandle(HttpHandle&& o) noexcept : client_(std::move(o.client_)), id_(o.id_) { o.id_ = 0; }

HttpHandle& HttpHandle::operator=(HttpHandle&& o) noexcept {
    if (this != &o) {
        // The request this handle held so far is cancelled before the new one is taken over.
        cancel();
        client_ = std::move(o.client_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

HttpHandle::~HttpHandle() { cancel(); }

void HttpHandle::cancel() {
    if (id_ == 0) return;
    // The lock fails once the client is destroyed, and its requests ended with it.
    if (auto c = client_.lock()) (*c)->cancel(id_);
    id_ = 0;
}

void HttpHandle::detach() {
    if (id_ == 0) return;
    if (auto c = client_.lock()) (*c)->release(id_);
    // With the id cleared, the destructor no longer cancels the request.
    id_ = 0;
}

bool HttpHandle::pending() const {
    if (id_ == 0) return false;
    auto c = client_.lock();
    return c && (*c)->isPending(id_);
}

// --- HttpClient ---

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()), self_(std::make_shared<HttpClient*>(this)) {}

HttpClient::~HttpClient() {
    self_.reset();  // handles stop reaching us first
    impl_.reset();
}

// The request lives only as long as the returned handle, unless detach() is called: ignoring the
// result cancels it at once.
HttpHandle HttpClient::send(HttpRequest request, HttpCompletion done) {
    std::uint64_t id = impl_->start(std::move(request), std::move(done), false, {});
    return HttpHandle(self_, id);
}

// Gives no handle; the request runs until it finishes, its owner expires or cancelAll() is called.
void HttpClient::send(HttpRequest request, HttpCompletion done, std::weak_ptr<const void> owner) {
    impl_->start(std::move(request), std::move(done), true, std::move(owner));
}

bool HttpClient::isPending(std::uint64_t id) const { return impl_->transfers.count(id) != 0; }

void HttpClient::cancel(std::uint64_t id) { impl_->drop(id); }

void HttpClient::release(std::uint64_t) {
    // A detached request simply keeps running: nothing refers to it but the client.
}

std::size_t HttpClient::pendingCount() const { return impl_->transfers.size(); }

void HttpClient::defer(std::function<void()> call) { impl_->deferred.push_back(std::move(call)); }

void HttpClient::cancelAll() {
    impl_->deferred.clear();
    // The ids are copied first because drop() erases from the map that would be iterated.
    std::vector<std::uint64_t> ids;
    for (auto& [id, t] : impl_->transfers) ids.push_back(id);
    for (auto id : ids) impl_->drop(id);
}

// Must be called regularly, since requests make progress only here. Dead owners' requests go
// first, then deferred calls run, so a request started by a deferred call is already part of this
// round's transfer work.
void HttpClient::step() {
    Impl& m = *impl_;
    {
        std::vector<std::uint64_t> gone;
        for (auto& [id, t] : m.transfers)
            if (t->ownerGone()) gone.push_back(id);
        for (auto id : gone) m.drop(id);
    }
    if (!m.deferred.empty()) {
        std::vector<std::function<void()>> calls;
        // Swapped out so that a call which defers another one leaves it for the next step() and
        // does not disturb this loop.
        calls.swap(m.deferred);
        for (auto& fn : calls) fn();
    }
    if (m.transfers.empty()) return;

    int running = 0;
    curl_multi_perform(m.multi, &running);

    // Collect first, call back afterwards: a completion may start or cancel requests.
    std::vector<std::pair<std::uint64_t, HttpResponse>> finished;
    int left = 0;
    // A message is valid only until its handle is removed, so nothing is dropped inside this loop.
    while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (!t) continue;
        HttpResponse res;
        // This means an answer arrived, not that the server agreed: a 404 also counts as
        // transferred, with the code in status.
        if (msg->data.result == CURLE_OK) {
            res.transferred = true;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &res.status);
            res.body = std::move(t->received);
        } else {
            res.error = t->tooLarge ? "answer too large" : curl_easy_strerror(msg->data.result);
        }
        finished.emplace_back(t->id, std::move(res));
    }
    for (auto& [id, res] : finished) {
        auto it = m.transfers.find(id);
        if (it == m.transfers.end()) continue;  // cancelled by an earlier completion
        // The completion is moved out and the request dropped before the call, so the request is
        // no longer pending while its completion runs.
        HttpCompletion done = std::move(it->second->done);
        // Checked again because an earlier completion in this loop may have destroyed the owner.
        bool ownerGone = it->second->ownerGone();
        m.drop(id);
        if (!done || ownerGone) continue;
        try {
            done(res);
        } catch (const std::exception& e) {
            // A completion that throws must not end the frame loop.
            Log::error("http: completion for ", res.status, " answer failed: ", e.what());
        }
    }
}

} // namespace engine
