// Slow clients against the real server binary's web listener: hundreds of connections from
// other addresses that trickle header bytes, and one that trickles its body. The per-address
// cap closes most of them at once, the read deadline cuts the rest, and meanwhile a caller
// from 127.0.0.1, and one from an address the slow clients crowd, are answered as usual.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "ServerProcess.h"
#include "crypto/Envelope.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loopback TCP connection from `from` to 127.0.0.1:port; -1 when it cannot connect.
int connectFrom(const std::string& from, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has ended the connection (end of stream or reset), without waiting.
bool endedByServer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void sendText(int fd, const std::string& text) { [[maybe_unused]] auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

// One form POST of `sealed` from the loopback address `from`; the answer's body, or "" when
// the connection fails or ends before a whole answer (a bounded wait of 5 s).
std::string postFrom(const std::string& from, int port, const std::string& endpoint, const std::string& sealed) {
    const int fd = connectFrom(from, port);
    if (fd < 0) return {};
    const std::string form = "json=" + httplib::detail::encode_query_param(sealed);
    const std::string request = "POST /Brinewick/" + endpoint + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(form.size()) + "\r\n\r\n" + form;
    [[maybe_unused]] auto sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    const auto until = Clock::now() + std::chrono::seconds(5);
    for (pollfd p{fd, POLLIN, 0}; Clock::now() < until && ::poll(&p, 1, 100) >= 0;) {
        if (!p.revents) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto head = answer.find("\r\n\r\n");
    return answer.rfind("HTTP/1.1 200", 0) == 0 && head != std::string::npos ? answer.substr(head + 4) : std::string();
}

struct SlowWeb : ::testing::Test {
    static constexpr int kDeadline = 3;
    static constexpr int kPerAddress = 16;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("bw-slow-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    int httpPort = faults::freePort(), gamePort = faults::freePort();
    faults::ServerProcess proc{dir, httpPort, gamePort, 0,
                               {"--web-read-deadline", std::to_string(kDeadline), "--web-per-address",
                                std::to_string(kPerAddress)}};
    std::optional<server::Envelope> env = server::Envelope::fromKeyFile(BRINEWICK_SOURCE_DIR "/content/resources/key.txt");

    void SetUp() override {
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(env);
        ASSERT_TRUE(proc.start());
        bool up = false;
        for (int i = 0; i < 500 && !up; ++i) {
            up = post("GetServerInfo.php", {{"gamever", "99.0"}}).value("code", "") == "S0";
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(up);
    }
    void TearDown() override {
        proc.kill();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    nlohmann::json post(const std::string& endpoint, const nlohmann::json& body) {
        httplib::Client cli("127.0.0.1", httpPort);
        cli.set_read_timeout(5, 0);
        auto res = cli.Post(("/Brinewick/" + endpoint).c_str(), httplib::Params{{"json", env->seal(body.dump())}});
        if (!res || res->status != 200) return nlohmann::json::object();
        auto plain = env->open(res->body);
        return plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json::object();
    }
};

TEST_F(SlowWeb, TricklingHeadersFromOtherAddressesLeaveTheWebAnswering) {
    // 360 connections from nine other loopback addresses, each sending its headers a byte at a time.
    std::vector<int> slow;
    for (int i = 0; i < 360; ++i) {
        const int fd = connectFrom("127.0.0." + std::to_string(2 + i % 9), httpPort);
        if (fd >= 0) slow.push_back(fd);
    }
    ASSERT_GT(slow.size(), 300u);
    for (int fd : slow) sendText(fd, "POST /Brinewick/GetSmsGiftCnt.php HTTP/1.1\r\nHost: x\r\n");
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling) {
            for (int fd : slow) sendText(fd, "X");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    int refused = 0;
    for (int fd : slow) refused += endedByServer(fd) ? 1 : 0;
    std::printf("%zu slow connections, %d closed at once by the per-address cap\n", slow.size(), refused);
    EXPECT_GE(refused, static_cast<int>(slow.size()) - 9 * kPerAddress);

    // Meanwhile the server info and a sign-up from 127.0.0.1 answer, and so does a caller from
    // one of the crowded addresses (bounded generously: the figure itself is measured apart).
    auto start = Clock::now();
    EXPECT_EQ(post("GetServerInfo.php", {{"gamever", "99.0"}}).value("code", ""), "S0");
    const double infoMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    EXPECT_EQ(post("Join.php", {{"id", "slowvictim"}, {"pwd", "pw-slow"}, {"email", "s@example.com"}}).value("code", ""), "S0");
    const double joinMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    const auto crowded = env->open(postFrom("127.0.0.2", httpPort, "GetServerInfo.php", env->seal(R"({"gamever":"99.0"})")));
    const double crowdedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ASSERT_TRUE(crowded) << "no answer for a caller from a crowded address";
    EXPECT_EQ(nlohmann::json::parse(*crowded, nullptr, false).value("code", ""), "S0");
    std::printf("during the attack: server info %.1f ms, sign-up %.1f ms, server info from a crowded address %.1f ms\n", infoMs,
                joinMs, crowdedMs);
    EXPECT_LT(infoMs, 2000);
    EXPECT_LT(crowdedMs, 2000);

    // The read deadline ends every one of them, however steadily it trickles.
    const auto until = Clock::now() + std::chrono::seconds(kDeadline + 5);
    std::size_t ended = 0;
    std::vector<bool> done(slow.size(), false);
    while (ended < slow.size() && Clock::now() < until) {
        for (std::size_t i = 0; i < slow.size(); ++i)
            if (!done[i] && endedByServer(slow[i])) done[i] = true, ++ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    trickling = false;
    trickle.join();
    EXPECT_EQ(ended, slow.size()) << "slow connections still open past the read deadline";
    for (int fd : slow) ::close(fd);
    EXPECT_EQ(post("GetServerInfo.php", {{"gamever", "99.0"}}).value("code", ""), "S0");
}

TEST_F(SlowWeb, ABodyTrickledAfterCompleteHeadersIsCutAtTheDeadline) {
    const int fd = connectFrom("127.0.0.2", httpPort);
    ASSERT_GE(fd, 0);
    sendText(fd, "POST /Brinewick/GetServerInfo.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: 4000\r\n\r\njson=");
    const auto start = Clock::now();
    bool ended = false;
    while (!ended && Clock::now() < start + std::chrono::seconds(kDeadline + 5)) {
        sendText(fd, "A");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = endedByServer(fd);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("slow body cut after %.2f s (deadline %d s)\n", seconds, kDeadline);
    EXPECT_TRUE(ended) << "a body trickled past the deadline";
    ::close(fd);
}

}  // namespace
