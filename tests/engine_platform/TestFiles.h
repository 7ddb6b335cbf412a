#pragma once
// Small helpers shared by the platform tests: a scratch folder per test and a generated
// PCM WAV file.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testfiles {

// A fresh folder under the system temp folder, removed when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("bw-" + tag + "-XXXXXX")).string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Mono 16-bit PCM: a quiet square wave of `seconds` at `rate` Hz.
inline std::string makeWav(double seconds, int rate = 22050) {
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    std::uint32_t samples = static_cast<std::uint32_t>(seconds * rate);
    std::string w = "RIFF";
    le(w, 36 + samples * 2, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);         // PCM
    le(w, 1, 2);         // mono
    le(w, rate, 4);
    le(w, rate * 2, 4);  // byte rate
    le(w, 2, 2);         // block align
    le(w, 16, 2);        // bits
    w += "data";
    le(w, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
        le(w, (i / 50) % 2 ? 2000u : static_cast<std::uint16_t>(-2000), 2);
    return w;
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace testfiles
