#pragma once
// A brinewick-server binary run as a separate process on loopback ports, for tests that kill
// it outright or run it under a lowered descriptor limit. The destructor kills what is left.

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace faults {

inline sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A loopback port free at the moment of asking. It is drawn below the kernel's ephemeral
// range, so the outgoing connections of tests running beside it (which take ephemeral
// ports) cannot take it before the server binds it.
inline int freePort() {
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> port(20000, 32000);
    for (int tries = 0; tries < 1000; ++tries) {
        const int candidate = port(pick);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = loopback(candidate);
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free) return candidate;
    }
    return 0;
}

inline bool canConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// One brinewick-server process; the destructor kills what is still running.
class ServerProcess {
public:
    // fileLimit > 0: the child runs with that many descriptors at most (RLIMIT_NOFILE).
    // `extra`: more command-line options.
    ServerProcess(std::filesystem::path data, int httpPort, int gamePort, int fileLimit = 0,
                  std::vector<std::string> extra = {})
        : data_(std::move(data)), httpPort_(httpPort), gamePort_(gamePort), fileLimit_(fileLimit), extra_(std::move(extra)) {}
    ~ServerProcess() { kill(); }

    // Starts it and waits (bounded) until the game port accepts.
    bool start() {
        const std::string content = BRINEWICK_SOURCE_DIR "/content";
        std::vector<std::string> args{BRINEWICK_SERVER_BIN, "--http-host", "127.0.0.1",
                                      "--http-port", std::to_string(httpPort_), "--game-hosts",
                                      "127.0.0.1:" + std::to_string(gamePort_), "--data", data_.string(),
                                      "--content", content, "--tables", content + "/tables",
                                      "--catalogue", (data_ / "catalogue").string(), "--seed", "77"};
        args.insert(args.end(), extra_.begin(), extra_.end());
        // Everything the child needs is built before the fork: it only calls exec.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string quiet = "BRINEWICK_LOG=off";
        std::vector<char*> env{quiet.data()};
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (fileLimit_ > 0) {
                rlimit files{static_cast<rlim_t>(fileLimit_), static_cast<rlim_t>(fileLimit_)};
                ::setrlimit(RLIMIT_NOFILE, &files);
            }
            ::execve(argv[0], argv.data(), env.data());
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            if (canConnect(gamePort_)) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    pid_t pid() const { return pid_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::filesystem::path data_;
    int httpPort_;
    int gamePort_;
    int fileLimit_;
    std::vector<std::string> extra_;
    pid_t pid_ = -1;
};


}  // namespace faults
