/*
 * Serves libbz2's allocations from blocks kept between streams. bind passes the scratch as opaque,
 * which allocate and release cast back; a released block is only marked free until the destructor
 * frees it.
 */
#include "core/BZip2Scratch.h"

#include <cstdlib>

BZip2Scratch::~BZip2Scratch() {
    for (Block& b : blocks_) std::free(b.data);
}

void BZip2Scratch::bind(bz_stream& stream) {
    stream.bzalloc = &BZip2Scratch::allocate;
    stream.bzfree = &BZip2Scratch::release;
    stream.opaque = this;
}

void* BZip2Scratch::allocate(void* self, int items, int size) {
    auto& s = *static_cast<BZip2Scratch*>(self);
    if (items <= 0 || size <= 0) return nullptr;
    // Widened before multiplying, so the product is not computed in int.
    const std::size_t n = static_cast<std::size_t>(items) * static_cast<std::size_t>(size);
    for (Block& b : s.blocks_)
        if (!b.inUse && b.size == n) {
            b.inUse = true;
            return b.data;
        }
    void* p = std::malloc(n);
    // A block over either limit is handed out unrecorded; release finds no match and frees it.
    if (p && s.blocks_.size() < kMaxBlocks && s.bytes_ + n <= kMaxBytes) {
        s.blocks_.push_back({p, n, true});
        s.bytes_ += n;
    }
    return p;
}

void BZip2Scratch::release(void* self, void* block) {
    if (!block) return;
    auto& s = *static_cast<BZip2Scratch*>(self);
    for (Block& b : s.blocks_)
        if (b.data == block) {
            b.inUse = false;
            return;
        }
    std::free(block);  // one the scratch had no room to keep
}
