/*
 * Resolves per-user folders from the environment on each call, and replaces a file by filling a
 * temporary sibling and renaming it over the target.
 */
#include "engine/platform/UserFolders.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

std::filesystem::path xdgBase(const char* variable, const char* fallbackBelowHome) {
    // The XDG rules ignore relative values.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    // Without a usable HOME the result is relative to the working directory, for example
    // ./.config/brinewick.
    std::filesystem::path base = (home && home[0]) ? home : ".";
    return base / fallbackBelowHome;
}

}  // namespace

std::filesystem::path UserFolders::config() { return xdgBase("XDG_CONFIG_HOME", ".config") / "brinewick"; }
std::filesystem::path UserFolders::data() { return xdgBase("XDG_DATA_HOME", ".local/share") / "brinewick"; }

bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, unsigned mode) {
    std::string temp = file.string() + ".tmpXXXXXX";
    // mkstemp replaces the six X's in place, so temp then holds the name that rename and unlink
    // need.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            ok = false;
            break;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // Close even after a failure so the descriptor is not leaked; an error reported here also
    // stops the rename.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

}  // namespace engine
