/*
 * Runs one picture pick at a time and loads picture files. pick stores the callback, choosePath or
 * a dropped file stores the answer, and pump later hands that answer over; cancel calls the
 * callback directly with nothing. loadPicture is separate from this state and turns a path into a
 * decoded picture of limited size.
 */
#include "services/PicturePicker.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/Log.h"
#include "services/PictureOps.h"
#include "engine/core/Engine.h"

PicturePicker& PicturePicker::of(engine::Engine& engine) {
    if (auto* p = engine.findSystem<PicturePicker>()) return *p;
    return static_cast<PicturePicker&>(engine.addSystem(std::make_unique<PicturePicker>()));
}

void PicturePicker::pick(Picked done) {
    if (pending_) cancel();
    pending_ = std::move(done);
    answer_.reset();
}

void PicturePicker::choosePath(std::string path) {
    // The first path wins: a second one arriving before the next pump is ignored.
    if (!pending_ || answer_) return;
    answer_ = std::optional<std::string>(std::move(path));
}

void PicturePicker::cancel() {
    if (!pending_) return;
    Picked done = std::move(pending_);
    pending_ = nullptr;
    answer_.reset();
    if (done) done(std::nullopt);
}

bool PicturePicker::handleEvent(const SDL_Event& event) {
    if (event.type != SDL_DROPFILE) return false;
    if (event.drop.file) {
        choosePath(event.drop.file);
        // SDL leaves the dropped name to the receiver to free. choosePath has its own copy by now,
        // and the name is freed even when no pick waits.
        SDL_free(event.drop.file);
    }
    return true;
}

void PicturePicker::pump(engine::Engine&) {
    if (!pending_ || !answer_) return;
    // Both members are cleared before the call, so the callback can start a new pick without it
    // being wiped afterwards.
    Picked done = std::move(pending_);
    pending_ = nullptr;
    std::optional<std::string> path = std::move(*answer_);
    answer_.reset();
    done(std::move(path));
}

std::optional<engine::Image> PicturePicker::loadPicture(const std::filesystem::path& path, int maxSide) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > kMaxFileBytes) {
        Log::warn("picture picker: ", path.string(), " is empty or too large");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return std::nullopt;
    std::optional<engine::Image> img = engine::Image::decode(bytes);
    if (!img || img->empty()) return std::nullopt;
    const int longer = std::max(img->width, img->height);
    if (maxSide > 0 && longer > maxSide) {
        // With maxSide 512, a 1024 x 300 picture has k = 0.5 and becomes 512 x 150. The minimum of
        // 1 keeps a 2000 x 1 picture from rounding to height 0. Smaller pictures are never
        // enlarged, and a maxSide of 0 or less turns scaling off.
        const double k = static_cast<double>(maxSide) / longer;
        int w = std::max(1, static_cast<int>(img->width * k + 0.5));
        int h = std::max(1, static_cast<int>(img->height * k + 0.5));
        return PictureOps::scaleBilinear(*img, w, h);
    }
    return img;
}
