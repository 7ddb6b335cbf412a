// Request paths of tens of kilobytes against the real server binary's web listener: each is
// refused as too long (414), and the server goes on answering. Matching such a path against
// the routes once exhausted a listener thread's stack and ended the process.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <sys/wait.h>

#include <random>

#include "ServerProcess.h"

namespace {

// The status line of the answer to `request` sent whole on a fresh connection ("" if none).
std::string statusLineOf(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

TEST(WebLongPath, RefusedAsTooLongAndTheServerKeepsAnswering) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("bw-longpath-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const int httpPort = faults::freePort();
    faults::ServerProcess proc{dir, httpPort, faults::freePort()};
    ASSERT_TRUE(proc.start());
    httplib::Client cli("127.0.0.1", httpPort);
    bool up = false;
    for (int i = 0; i < 500 && !up; ++i) {
        auto res = cli.Get("/music");
        up = res && res->status == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(up);
    const std::string longName(30000, 'a');
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"asset", "GET /catalogue/" + longName + " HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"web API", "POST /Brinewick/" + longName + ".php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"},
        {"games service", "GET /games/" + longName + " HTTP/1.1\r\nHost: x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const std::string status = statusLineOf(httpPort, c.request);
        EXPECT_EQ(status.rfind("HTTP/1.1 414", 0), 0u) << c.what << ": " << status;
        EXPECT_EQ(::waitpid(proc.pid(), nullptr, WNOHANG), 0) << "the server ended after the long " << c.what << " path";
    }
    auto music = cli.Get("/music");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->status, 200);
    proc.kill();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
