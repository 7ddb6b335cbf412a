/*
 * Carries short messages to subscribers, within this process or through PostgreSQL. publish()
 * joins topic and payload into one "topic:payload" text, which goes straight to deliver() when
 * there is no listener, otherwise out through pg_notify and back in through listen(). deliver()
 * splits it and runs the matching handlers under the mutex that guards the subscriptions.
 */
#include "storage/ClusterNotices.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/DatabasePool.h"
#include "storage/PgDatabase.h"

namespace server {

namespace {

constexpr const char* kChannel = "brinewick";

}  // namespace

// On SQLite listener_ stays null and no thread starts, which publish() and the destructor test
// for.
ClusterNotices::ClusterNotices(DatabasePool& pool) : pool_(pool) {
    if (!pool_.postgres()) return;
    listener_ = std::make_unique<PgDatabase>(pool_.location(), false);
    listener_->execScript(std::string("LISTEN ") + kChannel);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    running_ = true;
    thread_ = std::thread([this] { listen(); });
}

ClusterNotices::~ClusterNotices() {
    if (running_.exchange(false)) {
        std::uint64_t one = 1;
        // Nothing reads the eventfd, so once written it stays readable and ends either poll in
        // listen() at once.
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ClusterNotices::publish(const std::string& topic, const std::string& payload) {
    const std::string notice = topic + ":" + payload;
    if (!listener_) {
        deliver(notice);
        return;
    }
    auto db = pool_.lease();
    db->prepare("SELECT pg_notify(?, ?)").bind(1, kChannel).bind(2, notice).exec();
}

std::uint64_t ClusterNotices::subscribe(const std::string& topic, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t token = nextToken_++;
    handlers_.emplace(token, std::make_pair(topic, std::move(handler)));
    return token;
}

void ClusterNotices::unsubscribe(std::uint64_t token) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.erase(token);
}

void ClusterNotices::deliver(const std::string& notice) {
    // Splits at the first colon: "key:42" gives "key" and "42", and further colons stay in the
    // payload.
    const std::size_t colon = notice.find(':');
    if (colon == std::string::npos) return;
    const std::string topic = notice.substr(0, colon);
    const std::string payload = notice.substr(colon + 1);
    ++received_;
    std::lock_guard<std::mutex> lock(mutex_);
    // The mutex is held here and is not recursive, so a handler must not call subscribe() or
    // unsubscribe().
    for (auto& [token, entry] : handlers_) {
        if (entry.first != topic) continue;
        try {
            entry.second(payload);
        } catch (const std::exception& e) {
            BW_LOG_ERROR("notice ", topic, " failed: ", e.what());
        }
    }
}

void ClusterNotices::listen() {
    PGconn* conn = listener_->handle();
    while (running_) {
        pollfd fds[2] = {{PQsocket(conn), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 1000);
        if (!running_) break;
        if (ready < 0) continue;
        // PQnotifies() below only hands out what has been read from the socket, so this must come
        // first.
        if (fds[0].revents) PQconsumeInput(conn);
        if (PQstatus(conn) == CONNECTION_BAD) {
            // The database went away: listen again once it is back. Notices sent meanwhile
            // are lost; login keys are checked against the database on every mismatch.
            BW_LOG_WARN("notice listener lost its database connection: reconnecting");
            ::poll(fds + 1, 1, 1000);
            // The reset opens a new session, which has no LISTEN of its own until it is issued
            // again.
            PQreset(conn);
            if (PQstatus(conn) == CONNECTION_OK) PQclear(PQexec(conn, (std::string("LISTEN ") + kChannel).c_str()));
            continue;
        }
        while (PGnotify* n = PQnotifies(conn)) {
            const std::string notice = n->extra ? n->extra : "";
            PQfreemem(n);
            deliver(notice);
        }
    }
}

}  // namespace server
