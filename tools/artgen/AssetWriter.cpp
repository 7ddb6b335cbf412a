/*
 * Saves pictures, frame strips and text files below a root directory and remembers which
 * succeeded. Each save creates the parent directories, writes the file and ends in one entry in
 * either the written or the failed list. Only the lists are under the mutex, so threads write
 * files in parallel, and two jobs must not use the same path.
 */
#include "AssetWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace artgen {

AssetWriter::AssetWriter(std::string contentRoot) : root_(std::move(contentRoot)) {}

bool AssetWriter::ensureDir(const std::string& file) {
    // The return value of create_directories is false for a directory that already exists, so the
    // error code is what decides.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return !ec;
}

void AssetWriter::record(const std::string& rel, bool ok) {
    std::lock_guard lock(mutex_);
    (ok ? written_ : failures_).push_back(rel);
}

void AssetWriter::text(const std::string& rel, const std::string& content) {
    std::string file = root_ + "/" + rel;
    bool ok = ensureDir(file);
    if (ok) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
        ok = static_cast<bool>(out);
    }
    record(rel, ok);
}

void AssetWriter::picture(const std::string& rel, const Canvas& c) {
    std::string file = root_ + "/" + rel + ".png";
    record(rel, ensureDir(file) && c.savePng(file));
}

void AssetWriter::strip(const std::string& rel, const std::vector<Canvas>& frames, float fps, bool loop,
                        const std::vector<AnimState>& states) {
    if (frames.empty()) {
        record(rel, false);
        return;
    }
    // The first frame sets the cell size for the whole strip; a wider frame would run into the
    // next cell.
    int fw = frames[0].width(), fh = frames[0].height();
    Canvas sheet(fw * int(frames.size()), fh);
    for (size_t i = 0; i < frames.size(); ++i) sheet.drawCanvas(frames[i], float(i * fw), 0);
    std::string file = root_ + "/" + rel + ".png";
    bool ok = ensureDir(file) && sheet.savePng(file);

    nlohmann::ordered_json j;
    j["frameWidth"] = fw;
    j["frameHeight"] = fh;
    j["frames"] = frames.size();
    j["fps"] = fps;
    j["loop"] = loop;
    nlohmann::ordered_json st = nlohmann::ordered_json::object();
    for (const auto& s : states) {
        int last = int(frames.size()) - 1;
        // Ranges are held inside the strip: with 8 frames, a state ending at 12 is written as
        // ending at 7.
        st[s.name] = {{"from", std::clamp(s.from, 0, last)},
                      {"to", std::clamp(s.to, 0, last)},
                      {"loop", s.loop},
                      {"duration", s.duration}};
    }
    j["states"] = st;
    std::ofstream out(root_ + "/" + rel + ".anim.json", std::ios::binary);
    out << j.dump(1) << "\n";
    // Picture and description count as one asset, so either failing marks it as failed.
    record(rel, ok && bool(out));
}

std::vector<std::string> AssetWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::vector<std::string> AssetWriter::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

}  // namespace artgen
