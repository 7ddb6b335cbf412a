#include "game/GameServer.h"

#include "game/CycleHistory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/BZip2Scratch.h"
#include "core/Global.h"
#include "core/Log.h"
#include "game/GameConnection.h"
#include "storage/ClusterNotices.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/TimingTrace.h"

namespace server {

// The config, store and rules are kept by reference, so they must outlive the server.
GameServer::GameServer(const ServerConfig& config, PlayerStore& store, const GameRules& rules, std::uint64_t seed)
    : config_(config),
      store_(store),
      rules_(rules),
      seed_(seed),
      started_(std::chrono::steady_clock::now()),
      history_(std::make_unique<CycleHistory>(store)) {}

GameServer::~GameServer() { stop(); }

// Uses the monotonic clock, so a change of the system time cannot trip the sign-in or idle
// timeouts.
std::int64_t GameServer::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
}

bool GameServer::start(std::string& error) {
    // A run that ended without closing its connections (killed, crashed, power lost) left
    // their cycles open; nobody is connected yet, so they are all settled before anyone asks.
    try {
        settleOrphans();
    } catch (const std::exception& e) {
        error = std::string("settling interrupted cycles failed: ") + e.what();
        return false;
    }
    // Each connection holds a descriptor (and a thread): stay well below the process's limit
    // so the web listener and the database always find one.
    rlimit files{};
    std::size_t fromLimit = static_cast<std::size_t>(config_.maxGameConnections);
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        fromLimit = files.rlim_cur > 256 ? static_cast<std::size_t>(files.rlim_cur - 256) / 2 : 16;
    connectionCap_ = std::min(static_cast<std::size_t>(std::max(1, config_.maxGameConnections)), fromLimit);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK);
    running_ = true;
    for (const HostPort& hp : config_.gameHosts) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(hp.port));
        if (::inet_pton(AF_INET, hp.host.c_str(), &addr.sin_addr) != 1) {
            error = "game host is not an IPv4 address: " + hp.host;
            ::close(fd);
            stop();
            return false;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
            error = "cannot listen on " + hp.host + ":" + std::to_string(hp.port) + ": " + std::strerror(errno);
            ::close(fd);
            stop();
            return false;
        }
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        bound_.push_back(HostPort{hp.host, ntohs(addr.sin_port)});
        Listener l;
        l.fd = fd;
        listeners_.push_back(std::move(l));
    }
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) {
        error = std::string("cannot watch connections: ") + std::strerror(errno);
        stop();
        return false;
    }
    epoll_event wake{};
    wake.events = EPOLLIN;  // level-triggered: once stop() writes it, every worker sees it
    wake.data.u64 = 0;      // connection ids start at 1
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake);
    // A worker waits for the commit of every change it asks for, so the pool's size is how
    // many requests can share one batch of the writer: many per core, still a bounded number.
    // More (up to a full write batch) fill the batches at a thousand connections, but from a
    // few hundred on the extra runnable threads take the writer's cores: fewer spins/s.
    const std::size_t workers =
        config_.gameWorkers > 0 ? std::min<std::size_t>(static_cast<std::size_t>(config_.gameWorkers), 4096)
                                : std::clamp(8 * std::thread::hardware_concurrency(), 32u, 128u);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { workLoop(); });
    keyNotice_ = store_.notices().subscribe("key", [this](const std::string& payload) {
        kickStale(std::strtoll(payload.c_str(), nullptr, 10));
    });
    for (Listener& l : listeners_) l.thread = std::thread([this, fd = l.fd] { acceptLoop(fd); });
    pinger_ = std::thread([this] { pingLoop(); });
    return true;
}

void GameServer::stop() {
    if (!running_.exchange(false)) return;
    if (keyNotice_) store_.notices().unsubscribe(keyNotice_);
    keyNotice_ = 0;
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
    for (Listener& l : listeners_) {
        if (l.thread.joinable()) l.thread.join();
        ::close(l.fd);
    }
    listeners_.clear();
    if (pinger_.joinable()) pinger_.join();
    for (auto& t : workers_) t.join();
    workers_.clear();
    // Every connection still open ends now, settled as a lost link would be.
    std::vector<std::shared_ptr<GameConnection>> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, conn] : connections_) open.push_back(conn);
    }
    for (auto& conn : open) {
        conn->close();
        finish(conn);
    }
    if (epollFd_ >= 0) ::close(epollFd_);
    epollFd_ = -1;
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
}

void GameServer::acceptLoop(int listenFd) {
    while (running_) {
        // Waits for a client and the stop signal together; the 500 ms limit makes the loop look at
        // running_ again even when neither comes.
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, 500) <= 0) continue;
        if (fds[1].revents) break;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the pending connection stays queued and poll() would wake
            // at once again; wait a little instead of spinning.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd wake{wakeFd_, POLLIN, 0};
                ::poll(&wake, 1, 100);
            }
            continue;
        }
        timeval tv{3, 0};  // a client that stops reading cannot stall the senders
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // Sends small messages at once instead of holding them back to be merged with later ones.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char ip[INET_ADDRSTRLEN] = {0};
        ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        auto conn = std::make_shared<GameConnection>(fd, ip, std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port)),
                                                     nextId_++);
        // Both times are set before the connection enters the map, where the pinger could
        // otherwise judge it by times not yet filled in.
        conn->lastHeardMs = nowMs();
        conn->openedMs = conn->lastHeardMs.load();
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) break;
        // Counted by IP without the port: with a limit of 4, the fifth connection open at once
        // from one address is refused.
        int& fromThere = perAddress_[ip];
        bool refuse = fromThere >= config_.maxGameConnectionsPerAddress;
        if (!refuse && connections_.size() >= connectionCap_) {
            // Full: the oldest connection that never asked for a player makes room, so a
            // flood of silent connections cannot keep a player out; with none, refuse.
            auto victim = std::find_if(connections_.begin(), connections_.end(),
                                       [](const auto& e) { return e.second->player.load() == 0 && !e.second->closed(); });
            // The map is ordered by id and ids only grow, so the first match is the oldest.
            // Closing the victim does not remove it: it stays counted until finish() runs, so the
            // total can stand above the cap for a moment.
            if (victim == connections_.end()) refuse = true;
            else victim->second->close();
        }
        if (refuse) {
            // The lookup above created a zero entry for a new address; without this, refused
            // addresses would pile up in the map.
            if (fromThere == 0) perAddress_.erase(ip);
            BW_LOG_WARN("game connection ", conn->peer(), ": too many connections (", connections_.size(), " open): refused");
            continue;  // the connection closes with its object
        }
        ++fromThere;
        // The multiplier is odd, so modulo 2^64 different ids give different seeds, while the same
        // server seed and id give the same one again.
        conn->rngSeed = seed_ ^ (conn->id() * 0x9E3779B97F4A7C15ull);
        connections_[conn->id()] = conn;
        epoll_event ev{};
        // One-shot: after one report the kernel stays silent about this socket until a worker
        // re-arms it, which keeps two workers off the same connection.
        ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        ev.data.u64 = conn->id();
        // mutex_ is still held, so no other thread has seen the entry and a failed registration
        // can simply be undone.
        if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, conn->fd(), &ev) != 0) {
            connections_.erase(conn->id());
            if (--fromThere <= 0) perAddress_.erase(ip);
        }
    }
}

void GameServer::workLoop() {
    // A worker's turn is short: when it wakes, it waits for the running thread's slice
    // instead of taking the core at once, so the database's writer is not pushed off its core
    // by the answers of its own last batch.
    sched_param batch{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
    while (running_) {
        // Each worker waits on the one epoll set: a connection with bytes wakes one of them
        // (one-shot: no other worker gets it until it is watched again).
        epoll_event event{};
        const int n = ::epoll_wait(epollFd_, &event, 1, 500);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        if (event.data.u64 == 0) break;  // the stop signal
        std::shared_ptr<GameConnection> conn;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = connections_.find(event.data.u64); it != connections_.end()) conn = it->second;
        }
        if (!conn) continue;
        bool open = false;
        try {
            open = serve(*conn);
        } catch (const std::exception& e) {
            BW_LOG_ERROR("game connection ", conn->peer(), ": ", e.what(), ": closed");
        }
        if (open && running_) {
            epoll_event again{};
            again.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
            again.data.u64 = conn->id();
            if (::epoll_ctl(epollFd_, EPOLL_CTL_MOD, conn->fd(), &again) == 0) continue;
        }
        if (!running_) return;  // stop() settles what is left
        conn->close();
        finish(conn);
    }
}

void GameServer::pingLoop() {
    GameMessages::MessageBuffer ping;
    GameMessages::buildPing(ping);
    std::int64_t nextPing = nowMs() + config_.pingIntervalMs;
    while (running_) {
        pollfd fds[1] = {{wakeFd_, POLLIN, 0}};
        // Woken at least every 100 ms, and at every ping when they come more often.
        if (::poll(fds, 1, std::clamp(config_.pingIntervalMs, 1, 100)) > 0) break;
        std::int64_t now = nowMs();
        std::vector<std::shared_ptr<GameConnection>> all;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [id, c] : connections_) all.push_back(c);
        }
        for (auto& c : all) {
            if (c->player.load() == 0 && now - c->openedMs > config_.signInTimeoutMs) {
                BW_LOG_INFO("game connection ", c->peer(), " never asked for its player within ", config_.signInTimeoutMs,
                            " ms: closed");
                c->close();
            } else if (now - c->lastHeardMs.load() > config_.idleTimeoutMs) {
                BW_LOG_INFO("game connection ", c->peer(), " silent for ", config_.idleTimeoutMs / 1000, " s: closed");
                c->close();
            }
        }
        if (now >= nextPing) {
            for (auto& c : all) c->send(ping);
            nextPing = now + config_.pingIntervalMs;
        }
    }
}

bool GameServer::serve(GameConnection& conn) {
    if (!conn.rng) conn.rng.emplace(conn.rngSeed);
    std::uint8_t buffer[8192];
    // A bounded read per turn, so one busy connection cannot hold a worker from the rest.
    for (int turn = 0; turn < 16; ++turn) {
        if (conn.closed()) return false;
        ssize_t n = ::recv(conn.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        // Zero means the peer closed its side; a negative value here is a real socket error.
        if (n <= 0) return false;
        conn.lastHeardMs = nowMs();
        if (!receive(conn, GameMessages::Bytes(buffer, static_cast<std::size_t>(n)))) return false;
        // A short read means the socket was drained, which saves a further recv(); bytes arriving
        // later raise a new event once it is re-armed.
        if (static_cast<std::size_t>(n) < sizeof buffer) return true;
    }
    // The turn is used up, at most 16 * 8192 = 131072 bytes. True re-arms the socket, and any
    // remaining bytes put the connection at the back of the queue.
    return true;
}

bool GameServer::receive(GameConnection& conn, GameMessages::Bytes bytes) {
    if (!conn.rng) conn.rng.emplace(conn.rngSeed);
    TimingTrace* const trace = store_.pool().trace();
    const std::int64_t read = trace ? TimingTrace::now() : 0;
    conn.cutter.append(bytes);
    for (;;) {
        GameMessages::Bytes payload;
        auto status = conn.cutter.pop(payload);
        if (status == GameMessages::FrameCutter::Status::NeedMore) return true;
        if (status == GameMessages::FrameCutter::Status::Broken) {
            BW_LOG_WARN("game connection ", conn.peer(), ": bad frame (check value or length): closed");
            return false;
        }
        // The decompressor's tables and the message buffer are kept per worker thread, so a
        // request allocates nothing.
        thread_local BZip2Scratch scratch;
        thread_local std::vector<std::uint8_t> message;
        try {
            GameMessages::decompressInto(payload, message, 64 * 1024, &scratch);
        } catch (const std::exception&) {
            BW_LOG_WARN("game connection ", conn.peer(), ": payload is not a BZip2 stream: closed");
            return false;
        }
        const GameMessages::Bytes request(message.data(), message.size());
        const std::int32_t type = trace ? GameMessages::peekType(request).value_or(-1) : 0;
        if (!handle(conn, request, *conn.rng)) return false;
        if (trace) trace->request(type, read, TimingTrace::now());
    }
}

void GameServer::settleClosed(GameConnection& conn) {
    try {
        // A connection may end before its first byte was read, and then it has no generator yet.
        if (!conn.rng) conn.rng.emplace(conn.rngSeed);
        onClosed(conn, *conn.rng);
    } catch (const std::exception& e) {
        // Logged and not passed on, so that finish() still removes the connection and stop() goes
        // on to the next one.
        BW_LOG_ERROR("settling player ", conn.player.load(), " failed: ", e.what());
    }
}

// Settling runs between two locked sections, so other threads can use the map meanwhile, and the
// connection counts against both caps until it is settled. Calls for one connection must not
// overlap: one-shot events give it to a single worker, and stop() comes here only after joining
// them all.
void GameServer::finish(const std::shared_ptr<GameConnection>& conn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (connections_.find(conn->id()) == connections_.end()) return;  // already finished
    }
    if (epollFd_ >= 0) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, conn->fd(), nullptr);
    settleClosed(*conn);
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(conn->id());
    // Undoes the increment made in acceptLoop() and drops the address once its last connection is
    // gone.
    if (auto it = perAddress_.find(conn->address()); it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
}

void GameServer::kickPlayer(std::int64_t playerId) {
    GameMessages::MessageBuffer same;
    GameMessages::buildSameUser(same);
    std::vector<std::shared_ptr<GameConnection>> hit;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, c] : connections_)
            if (c->player.load() == playerId) hit.push_back(c);
    }
    // Only sends and closes, outside the lock; settling is left to finish().
    for (auto& c : hit) {
        c->send(same);
        c->close();
    }
}

void GameServer::kickStale(std::int64_t playerId) {
    GameMessages::MessageBuffer same;
    GameMessages::buildSameUser(same);
    std::vector<std::shared_ptr<GameConnection>> hit;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, c] : connections_)
            if (c->player.load() == playerId) hit.push_back(c);
    }
    for (auto& c : hit) {
        const std::string key = c->loginKey();
        // Asks the store with mutex_ released. If a player has one connection on the old key and
        // one on the new, only the first is told and closed; a connection with no key recorded
        // counts as stale.
        if (!key.empty() && store_.keyMatches(playerId, key)) continue;  // already on the new key
        c->send(same);
        c->close();
    }
}

void GameServer::broadcastNotice(const std::string& text) {
    GameMessages::MessageBuffer msg;
    GameMessages::NoticeAnswer notice;
    notice.kind = 0;
    notice.text = text.substr(0, NetConfig::MAX_NOTICE_TEXT);
    // A notice that cannot be built is dropped without reaching anyone.
    if (!GameMessages::buildAnswer(msg, notice)) return;
    std::vector<std::shared_ptr<GameConnection>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, c] : connections_) all.push_back(c);
    }
    for (auto& c : all) c->send(msg);
}

std::size_t GameServer::connectionCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Includes connections already closed but not yet finished.
    return connections_.size();
}

}  // namespace server
