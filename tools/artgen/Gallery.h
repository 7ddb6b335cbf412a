#pragma once
#include <string>

namespace artgen {

// Contact sheets of every generated picture: one PNG per folder group, thumbnails with names.
class Gallery {
public:
    // Returns the number of sheets written, or -1 when the output folder cannot be made.
    static int write(const std::string& contentRoot, const std::string& outDir);
};

}  // namespace artgen
