#pragma once
// Opens web links in the desktop's browser. Only http and https addresses are accepted;
// anything else (file:, javascript:, custom schemes, control characters) is refused. The
// address reaches the launcher as one argument, never through a shell.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UrlOpener {
public:
    // Starts a program with these arguments (argv[0] is the program); true when started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    // Default launcher: xdg-open, started detached with fork/exec.
    UrlOpener();
    explicit UrlOpener(Launcher launcher) : launcher_(std::move(launcher)) {}

    // False when the address is refused or the launcher could not start.
    bool open(std::string_view url) const;

    static bool isOpenable(std::string_view url);
    // Starts argv detached (double fork, so no zombie is left); does not wait for it.
    static bool spawnDetached(const std::vector<std::string>& argv);

private:
    Launcher launcher_;
};

}  // namespace engine
