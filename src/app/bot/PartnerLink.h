#pragma once
// A line-by-line JSON channel between the social tour's two players: the leading bot starts
// a second client of its own program as a child (`spawn`) and talks to it over the child's
// stdin and stdout; the child talks back over its own (`toLeader`). Reads never block, so
// both sides keep running frames while they wait for the other. A broken pipe is an error
// the reader sees (closed()), never a signal.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

class PartnerLink {
public:
    // Starts `program` with `args` (its stderr is ours); ok() is false when it could not.
    static PartnerLink spawn(const std::string& program, const std::vector<std::string>& args);
    // This process's stdin and stdout, for the child side.
    static PartnerLink toLeader();

    PartnerLink(PartnerLink&& other) noexcept;
    PartnerLink& operator=(PartnerLink&&) = delete;
    ~PartnerLink();

    bool ok() const { return in_ >= 0 && out_ >= 0; }
    // Sends one message as a line; false when the other side is gone.
    bool send(const nlohmann::json& message);
    // The next whole message when one has arrived (lines that are not JSON objects are passed
    // to stderr and skipped); nullopt while none has.
    std::optional<nlohmann::json> poll();
    // The other side closed its end (or it died), and every message before that was read.
    bool closed() const { return eof_ && lines_.empty(); }
    // Closes our ends and, for a child, waits for it to exit (the closed stdin tells it to
    // stop; one that has not stopped after `graceSeconds` is killed). Its exit status, -1
    // when there is no child or it did not exit by itself.
    int finish(double graceSeconds = 30);

private:
    PartnerLink(int in, int out, pid_t child) : in_(in), out_(out), child_(child) {}
    void readAvailable();

    int in_ = -1;   // what the other side writes
    int out_ = -1;  // what we write
    pid_t child_ = -1;
    bool eof_ = false;
    std::string buffer_;
    std::vector<std::string> lines_;
};
