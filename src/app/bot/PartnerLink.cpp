/*
 * Runs a two-way message channel over pipes, one JSON object per line, between a parent process
 * and the child it starts. One side gets its link from spawn(), the other from toLeader(), and
 * both then use the same send() and poll(). Incoming bytes gather in buffer_, are cut into lines_
 * at each newline and leave through poll() in arrival order. The read end is non-blocking, while
 * send() writes until the whole line is out. finish(), which the destructor also calls, closes the
 * pipes first and then reaps the child.
 */
#include "app/bot/PartnerLink.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
void closeOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// A partner that went away must show as a failed write, not end this process.
void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace

// Each failure path closes the pipe ends opened so far and returns a link whose ok() is false. If
// the child inherited toChild[1], its stdin would not reach end of file when finish() closes our
// copy.
PartnerLink PartnerLink::spawn(const std::string& program, const std::vector<std::string>& args) {
    ignoreBrokenPipes();
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    if (::pipe(toChild) != 0) return PartnerLink(-1, -1, -1);
    if (::pipe(fromChild) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return PartnerLink(-1, -1, -1);
    }
    // Our ends stay out of the child; its ends become its stdin and stdout.
    closeOnExec(toChild[1]);
    closeOnExec(fromChild[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, toChild[0]);
    posix_spawn_file_actions_addclose(&actions, fromChild[1]);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // posix_spawn returns the error number itself, so rc rather than errno goes to strerror.
    if (rc != 0) {
        std::fprintf(stderr, "bot: cannot start the partner %s: %s\n", program.c_str(), std::strerror(rc));
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return PartnerLink(-1, -1, -1);
    }
    nonBlocking(fromChild[0]);
    return PartnerLink(fromChild[0], toChild[1], pid);
}

PartnerLink PartnerLink::toLeader() {
    ignoreBrokenPipes();
    nonBlocking(STDIN_FILENO);
    return PartnerLink(STDIN_FILENO, STDOUT_FILENO, -1);
}

PartnerLink::PartnerLink(PartnerLink&& other) noexcept
    : in_(other.in_), out_(other.out_), child_(other.child_), eof_(other.eof_), buffer_(std::move(other.buffer_)),
      lines_(std::move(other.lines_)) {
    // The emptied source must not close the descriptors or reap the child when its destructor
    // runs.
    other.in_ = other.out_ = -1;
    other.child_ = -1;
}

PartnerLink::~PartnerLink() { finish(); }

bool PartnerLink::send(const nlohmann::json& message) {
    if (out_ < 0) return false;
    // JSON escapes newlines inside strings, so the added one is the only one in the line. Invalid
    // UTF-8 is replaced instead of throwing.
    const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(out_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void PartnerLink::readAvailable() {
    if (in_ < 0) {
        eof_ = true;
        return;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(in_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN only means that nothing is waiting now; end of file or another error ends reading
        // for good.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) eof_ = true;
        break;
    }
    // An unfinished line waits for later reads: `{"a":1}\n{"b"` yields one line and leaves `{"b"`
    // in buffer_.
    for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
        lines_.push_back(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
    }
}

std::optional<nlohmann::json> PartnerLink::poll() {
    if (lines_.empty() && !eof_) readAvailable();
    while (!lines_.empty()) {
        std::string line = std::move(lines_.front());
        lines_.erase(lines_.begin());
        // With exceptions off, a failed parse gives a discarded value, which is not an object and
        // so goes to stderr.
        nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
        if (message.is_object()) return message;
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return std::nullopt;
}

int PartnerLink::finish(double graceSeconds) {
    if (in_ >= 0 && in_ != STDIN_FILENO) ::close(in_);
    if (out_ >= 0 && out_ != STDOUT_FILENO) ::close(out_);
    // Clearing the descriptors here and child_ below makes a repeated call, such as the
    // destructor's, do nothing and return -1.
    in_ = out_ = -1;
    if (child_ <= 0) return -1;
    const pid_t child = child_;
    child_ = -1;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    for (;;) {
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "bot: the partner did not stop; ending it\n");
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}
