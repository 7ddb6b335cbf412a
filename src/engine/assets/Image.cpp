/*
 * Converts between encoded pictures and plain RGBA memory through SDL_image. decode turns whatever
 * format SDL_image loads into RGBA32 and copies it out without row padding; encodeJpeg wraps the
 * pixels in a borrowed surface and saves it to a stream whose hooks append to a vector. SDL
 * objects are freed within each call, so an Image owns only its vector.
 */
#include "engine/assets/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

std::optional<Image> Image::decode(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    // The 1 hands the stream to SDL_image, which closes it on failure too.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    Image img;
    img.width = rgba->w;
    img.height = rgba->h;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    SDL_LockSurface(rgba);
    // Row by row because SDL may pad rows: pitch can exceed width * 4, while the Image has no
    // gaps.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(img.rgba.data() + static_cast<std::size_t>(y) * img.width * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(img.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    if (img.empty()) return std::nullopt;
    return img;
}

namespace {

struct GrowBuffer {
    std::vector<std::uint8_t>* out;
};

// Write hook of a memory stream that grows a vector (SDL's own memory streams are fixed-size).
size_t growWrite(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* buf = static_cast<GrowBuffer*>(ctx->hidden.unknown.data1);
    auto p = static_cast<const std::uint8_t*>(ptr);
    buf->out->insert(buf->out->end(), p, p + size * num);
    return num;
}
Sint64 growSize(SDL_RWops* ctx) {
    return static_cast<Sint64>(static_cast<GrowBuffer*>(ctx->hidden.unknown.data1)->out->size());
}
// The stream only appends, so its position equals its size whatever seek is asked for.
Sint64 growSeek(SDL_RWops* ctx, Sint64, int) { return growSize(ctx); }
size_t growRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int growClose(SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
}

} // namespace

std::vector<std::uint8_t> Image::encodeJpeg(int quality) const {
    std::vector<std::uint8_t> out;
    if (empty() || rgba.size() < static_cast<std::size_t>(width) * height * 4) return out;
    // The surface borrows the pixels and is only read, hence the const_cast; freeing it leaves
    // rgba alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return out;
    GrowBuffer buf{&out};
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(s);
        return out;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = growSize;
    rw->seek = growSeek;
    rw->read = growRead;
    rw->write = growWrite;
    rw->close = growClose;
    rw->hidden.unknown.data1 = &buf;
    // The 1 makes SDL_image close the stream, which frees rw through growClose.
    int rc = IMG_SaveJPG_RW(s, rw, 1, quality);
    SDL_FreeSurface(s);
    if (rc != 0) out.clear();
    return out;
}

} // namespace engine
