/*
 * Lets an outside driver follow and photograph the running window. handleEvent() turns F12 into
 * numbered screenshot requests, while pump() notes when each scene first appeared, keeps the count
 * of written shots and rewrites the state file at a fixed interval. The state text is put together
 * afresh from the scene tree, the render backend's viewport, the input system and the static
 * balances, so it describes the moment of the call.
 */
#include "app/WindowProbe.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"

namespace {

// Walks up to the root and puts each parent in front, so the path reads from the root down. An
// object called "Room 500" under "Menu" gives "Menu/Room_500".
std::string pathOf(const engine::GameObject& object) {
    std::string path = object.name();
    for (const engine::GameObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    // one word per field in the state file
    for (char& c : path)
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = '_';
    return path;
}

// True when `hit` is `target` or lies below it (a label on a button passes the press on).
bool reaches(const engine::Widget* hit, const engine::GameObject& target) {
    // No widget under the point gives a null hit, which reaches nothing.
    for (const engine::GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->parent())
        if (o == &target) return true;
    return false;
}

// Depth first, parents before children. An inactive object ends the walk for its whole subtree.
void listWidgets(const engine::GameObject& object, const engine::RenderBackend& backend, const engine::Input& input,
                 std::ostream& out) {
    if (!object.activeInHierarchy()) return;
    for (const engine::Widget* w : object.getComponents<engine::Widget>()) {
        if (!w->wantsPointer() || !w->isActiveAndEnabled()) continue;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        w->localRect(x0, y0, x1, y1);
        // The centre of the widget's rectangle, not the object's origin, which may lie elsewhere
        // in the rectangle.
        const engine::Vec3 world = object.transform().transformPoint({(x0 + x1) / 2, (y0 + y1) / 2, 0});
        float px = 0, py = 0, dx = 0, dy = 0;
        // Two coordinate systems are needed for the same point: window pixels for the driver's
        // mouse, design units for the hit test.
        backend.worldToWindow(world.x, world.y, px, py);
        engine::RenderBackend::worldToDesign(world.x, world.y, dx, dy);
        // This is 0 when something else, such as a popup lying on top, would take the press at the
        // centre.
        const bool hit = reaches(input.widgetAt({dx, dy}), object);
        out << "widget " << pathOf(object) << ' ' << static_cast<int>(px) << ' ' << static_cast<int>(py) << ' '
            << (hit ? 1 : 0) << '\n';
        // One line per object is enough, taken from its first usable widget.
        break;
    }
    for (const auto& child : object.children()) listWidgets(*child, backend, input, out);
}

}  // namespace

WindowProbe::WindowProbe(Options options, engine::UiSystem& ui, engine::Platform* platform)
    : options_(std::move(options)), ui_(ui), platform_(platform), start_(std::chrono::steady_clock::now()) {
    if (!options_.shotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.shotDir, ec);
        // A missing folder is reported but does not stop the client.
        if (ec) std::fprintf(stderr, "brinewick: no screenshot folder %s: %s\n", options_.shotDir.c_str(), ec.message().c_str());
    }
}

WindowProbe::~WindowProbe() = default;

double WindowProbe::secondsSinceStart() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool WindowProbe::handleEvent(const SDL_Event& event) {
    if (options_.shotDir.empty() || event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_F12) return false;
    // A held key sends repeats: they are swallowed without asking for another shot.
    if (event.key.repeat) return true;
    char name[32];
    // Counts up before printing, so the first file is shot-001.png.
    std::snprintf(name, sizeof name, "shot-%03d.png", ++requested_);
    ui_.backend().requestScreenshot((std::filesystem::path(options_.shotDir) / name).string());
    return true;
}

void WindowProbe::pump(engine::Engine& engine) {
    const std::string& scene = engine.scenes().activeSceneName();
    if (!reached_.count(scene)) reached_[scene] = secondsSinceStart();
    // A shot asked for before this frame was written when that frame was drawn.
    shots_ = requestedSeen_;
    requestedSeen_ = requested_;
    // nextWrite_ starts at 0, so the first pump writes at once.
    if (options_.stateFile.empty() || secondsSinceStart() < nextWrite_) return;
    nextWrite_ = secondsSinceStart() + options_.everySeconds;
    writeState(engine);
}

std::string WindowProbe::stateText(engine::Engine& engine) const {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(3);
    out << "t " << secondsSinceStart() << '\n';
    out << "scene " << engine.scenes().activeSceneName() << '\n';
    for (const auto& [name, at] : reached_) out << "reached " << name << ' ' << at << '\n';
    const engine::Viewport& v = ui_.backend().viewport();
    out << "viewport " << v.windowWidth << ' ' << v.windowHeight << ' ' << v.x << ' ' << v.y << ' ' << v.scale << '\n';
    // Without a platform object the window counts as focused.
    out << "focus " << (platform_ && !platform_->focused() ? 0 : 1) << '\n';
    out << "shots " << shots_ << '\n';
    if (!ui_.backend().lastScreenshotError().empty()) out << "shot-error " << ui_.backend().lastScreenshotError() << '\n';
    out << "balance " << UserMenuData::CCoin << ' ' << UserMenuData::spinCount << ' ' << UserMenuData::GCoin << '\n';
    for (const engine::GameObject* root : engine::UiSystem::sceneRoots(engine))
        listWidgets(*root, ui_.backend(), ui_.input(), out);
    return out.str();
}

void WindowProbe::writeState(engine::Engine& engine) {
    // Written beside the target and renamed over it, so a reader finds either the old text or the
    // new one, not half of it. The inner block closes the stream first, which flushes the text
    // before the rename.
    const std::string tmp = options_.stateFile + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        if (!f) return;  // the driver sees a stale file; the game goes on
        f << stateText(engine);
    }
    // A failed rename is ignored: the previous state stays until a later write succeeds.
    std::error_code ec;
    std::filesystem::rename(tmp, options_.stateFile, ec);
}
