/*
 * Reads one file whole and calls back before returning, with nullopt when it cannot.
 */
#include "core/FolderTextAssetLoader.h"

#include <fstream>
#include <sstream>

void FolderTextAssetLoader::load(const std::string& name, std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> text;
    // The explicit length 3 keeps the NUL in the set, which a plain literal would lose.
    const bool safe = !name.empty() && name != "." && name != ".." &&
                      name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (safe) {
        std::ifstream in(folder_ + "/" + name + ".txt", std::ios::binary);
        if (in) {
            std::ostringstream s;
            s << in.rdbuf();
            text = s.str();
        }
    }
    if (done) done(std::move(text));
}
