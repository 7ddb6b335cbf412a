#pragma once
#include <stdexcept>
#include <string>

// A BZip2 stream could not be compressed or decompressed (corrupt or truncated
// input, or output above the size cap). Thrown by Global::Compress/Decompress.
class BZip2Error : public std::runtime_error {
public:
    BZip2Error(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    // libbz2 return code (BZ_DATA_ERROR, ...), or 0 for the size cap.
    int code() const { return code_; }

private:
    int code_;
};
