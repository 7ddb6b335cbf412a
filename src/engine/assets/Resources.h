#pragma once
// Packaged resources addressed by path without extension: "Popup/MessageBox",
// "Table/BeltList", "Sound/btn", "Texture/Menu/base", "key".
//
// A path resolves under the root folder by trying, in order, the extensions
// .json .txt .png .jpg .wav .ogg (a path that already names an existing file with its
// extension is taken as is). Paths that are absolute, contain "..", a backslash or a NUL
// are refused, so nothing outside the root can be read. Main thread or any thread: the
// object is read-only after setup.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    // Root defaults to BRINEWICK_CONTENT_DIR "/resources" when that is compiled in, else
    // "content/resources" relative to the working directory. The engine library is built
    // without it, so the app passes its content folder explicitly.
    Resources();
    explicit Resources(std::filesystem::path root);

    void setRoot(std::filesystem::path root) { root_ = std::move(root); }
    const std::filesystem::path& root() const { return root_; }

    // The file of resource `path`, or nullopt when it is missing or the path is refused.
    std::optional<std::filesystem::path> path(std::string_view resourcePath) const;
    bool exists(std::string_view resourcePath) const { return path(resourcePath).has_value(); }

    // Whole file as bytes/text, or nullopt when missing or unreadable.
    std::optional<std::string> loadText(std::string_view resourcePath) const;
    std::optional<std::string> loadBytes(std::string_view resourcePath) const { return loadText(resourcePath); }

    static const char* const kExtensions[6];

    // True when `relative` is a safe relative path: not empty, not absolute, and free of
    // "..", "." and empty segments, backslashes and NULs.
    static bool isSafeRelative(std::string_view relative);

private:
    std::filesystem::path root_;
};

} // namespace engine
