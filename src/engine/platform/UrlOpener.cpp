/*
 * Checks a link and passes it to a launcher, by default a double fork that runs the program on its
 * own. open is the checked way in; spawnDetached runs whatever arguments it is given.
 */
#include "engine/platform/UrlOpener.h"

#include <cctype>
#include <cerrno>
#include "core/Log.h"
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {

UrlOpener::UrlOpener() : launcher_(&UrlOpener::spawnDetached) {}

bool UrlOpener::isOpenable(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        return true;
    };
    size_t schemeLen = startsWithNoCase("https://") ? 8 : startsWithNoCase("http://") ? 7 : 0;
    if (schemeLen == 0 || url.size() == schemeLen)
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)  // spaces and control characters never belong in a link
            return false;
    return true;
}

bool UrlOpener::open(std::string_view url) const {
    if (!isOpenable(url)) {
        Log::warn("platform: refused to open a link that is not http(s)");
        return false;
    }
    return launcher_ && launcher_({"xdg-open", std::string(url)});
}

bool UrlOpener::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty())
        return false;
    // The pointers refer to argv's strings, which outlive the exec. Building the array before the
    // fork leaves only system calls for the children.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Intermediate child: start the program in a grandchild and leave at once, so the
        // program is adopted by init and the client never has to reap it.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                ::dup2(devnull, STDOUT_FILENO);
                ::dup2(devnull, STDERR_FILENO);
            }
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // Waits only for the short-lived intermediate child, and again if a signal interrupts the
    // wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit status 0 means the second fork worked; how the program itself fares is not reported
    // back.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace engine
