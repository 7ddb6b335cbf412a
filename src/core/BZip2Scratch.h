#pragma once
// Working memory for libbz2 kept from one stream to the next. At block size 3 a compressor
// takes about 2.7 MB of tables and a decompressor about 1.3 MB, allocated and freed again
// for every message; with a scratch bound to the stream, each allocation is served from a
// block an earlier stream of the same size gave back. The blocks live as long as the
// scratch. One owner, one thread at a time; streams bound to it must end before it does.

#include <bzlib.h>

#include <cstddef>
#include <vector>

class BZip2Scratch {
public:
    BZip2Scratch() { blocks_.reserve(kMaxBlocks); }
    ~BZip2Scratch();
    BZip2Scratch(const BZip2Scratch&) = delete;
    BZip2Scratch& operator=(const BZip2Scratch&) = delete;

    // Routes the stream's allocations here (call before BZ2_bz*Init).
    void bind(bz_stream& stream);
    // Blocks held, in use or free (for tests).
    std::size_t blocks() const { return blocks_.size(); }

private:
    static void* allocate(void* self, int items, int size);
    static void release(void* self, void* block);

    struct Block {
        void* data = nullptr;
        std::size_t size = 0;
        bool inUse = false;
    };
    // A compressor and a decompressor at block size 3 hold six blocks, about 4 MB: room for
    // those with some to spare; a stream of a larger block size beyond it is served by malloc.
    static constexpr std::size_t kMaxBlocks = 8;
    static constexpr std::size_t kMaxBytes = 8u << 20;
    std::vector<Block> blocks_;
    std::size_t bytes_ = 0;
};
