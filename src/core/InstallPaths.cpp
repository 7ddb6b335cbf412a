/*
 * Resolves the Linux link /proc/self/exe and looks for the package folder from there; a failed
 * lookup, a parent folder not named "bin" or a missing share folder gives `built` without
 * throwing.
 */
#include "core/InstallPaths.h"

#include <filesystem>
#include <system_error>

namespace InstallPaths {

std::string contentRoot(const std::string& package, const std::string& built) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.parent_path().filename() != "bin") return built;
    const std::filesystem::path share = exe.parent_path().parent_path() / "share" / package;
    return std::filesystem::is_directory(share, ec) ? share.string() : built;
}

}  // namespace InstallPaths
