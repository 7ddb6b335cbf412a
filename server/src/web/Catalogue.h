#pragma once
// The remote asset catalogue: a folder of <group>/<Name>.<ext> files, scanned once at start
// into a manifest of groups, sizes and SHA-256 digests. Only files in the manifest are served.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace server {

class Catalogue {
public:
    explicit Catalogue(std::string root);

    void scan();
    const std::string& manifestJson() const { return manifest_; }
    // Absolute path of a manifest file ("table/CycleOption.txt"), nullopt for anything else.
    std::optional<std::string> pathOf(const std::string& file) const;
    std::size_t fileCount() const { return files_.size(); }

private:
    std::string root_;
    std::string manifest_;
    std::map<std::string, std::string> files_;  // relative name -> absolute path
};

}  // namespace server
