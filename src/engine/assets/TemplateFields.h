#pragma once
// Helpers for component factories of the template loader: registering a component type and
// reading its references to other objects of the same template ("@panel/okBtn"). References
// resolve once the whole tree exists; an unknown path is recorded by TemplateRefs itself, a
// found object without the wanted component here. Include from .cpp files only (it pulls in
// the full JSON header).

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine::fields {

using json = nlohmann::json;

// The object at `path`, its transform, or its component T.
template <class T>
T* resolve(const TemplateRefs& r, const std::string& path) {
    GameObject* o = r.object(path);
    if constexpr (std::is_same_v<T, GameObject>) {
        return o;
    } else if constexpr (std::is_same_v<T, Transform>) {
        return o ? &o->transform() : nullptr;
    } else {
        T* c = o ? o->getComponent<T>() : nullptr;
        if (o && !c) r.addError(path + ": missing component");
        return c;
    }
}

// The text under `key`, or "".
inline std::string text(const json& p, const char* key) {
    auto it = p.find(key);
    return it != p.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The paths of an array under `key` (non-text entries count as "").
inline std::vector<std::string> paths(const json& p, const char* key) {
    std::vector<std::string> out;
    auto it = p.find(key);
    if (it == p.end() || !it->is_array()) return out;
    for (const auto& e : *it) out.push_back(e.is_string() ? e.get<std::string>() : std::string());
    return out;
}

// `out` = the reference under `key`; left as it is when the key is absent.
template <class T>
void link(TemplateRefs& refs, const json& p, const char* key, T*& out) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_string()) return;
    refs.defer([&out, path = it->get<std::string>()](const TemplateRefs& r) { out = resolve<T>(r, path); });
}

// The references of an array under `key`, in order; entries that do not resolve are left out.
template <class T>
void linkList(TemplateRefs& refs, const json& p, const char* key, std::vector<T*>& out) {
    if (p.find(key) == p.end()) return;
    refs.defer([&out, list = paths(p, key)](const TemplateRefs& r) {
        out.clear();
        for (const auto& path : list)
            if (T* t = path.empty() ? nullptr : resolve<T>(r, path)) out.push_back(t);
    });
}

// The references of an array under `key` by position: entry i goes to slot i (nullptr when it
// does not resolve), for lists whose positions mean something (marker k, reel k).
template <class T>
void linkSlots(TemplateRefs& refs, const json& p, const char* key, std::vector<T*>& out) {
    if (p.find(key) == p.end()) return;
    std::vector<std::string> list = paths(p, key);
    out.assign(list.size(), nullptr);
    refs.defer([&out, list](const TemplateRefs& r) {
        for (std::size_t i = 0; i < list.size() && i < out.size(); ++i)
            out[i] = list[i].empty() ? nullptr : resolve<T>(r, list[i]);
    });
}
template <class T, std::size_t N>
void linkSlots(TemplateRefs& refs, const json& p, const char* key, std::array<T*, N>& out) {
    if (p.find(key) == p.end()) return;
    refs.defer([&out, list = paths(p, key)](const TemplateRefs& r) {
        for (std::size_t i = 0; i < N && i < list.size(); ++i)
            if (!list[i].empty()) out[i] = resolve<T>(r, list[i]);
    });
}

// Every component T on the object under `key` and below it (inactive ones too).
template <class T>
void linkChildren(TemplateRefs& refs, const json& p, const char* key, std::vector<T*>& out) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_string()) return;
    refs.defer([&out, path = it->get<std::string>()](const TemplateRefs& r) {
        out.clear();
        if (GameObject* o = r.object(path))
            for (auto* c : o->getComponentsInChildren<T>(true)) out.push_back(c);
    });
}

// Registers the template type `name`: adds a T to the object and lets `fill(t, props, refs)`
// read its fields.
template <class T, class Fn>
void reg(const char* name, Fn fill) {
    ComponentRegistry::add(name, [fill](GameObject& go, const json& p, TemplateRefs& refs) {
        auto& c = go.addComponent<T>();
        fill(c, p, refs);
        return static_cast<Component*>(&c);
    });
}

// A type with no template fields.
template <class T>
void reg(const char* name) {
    reg<T>(name, [](T&, const json&, TemplateRefs&) {});
}

}  // namespace engine::fields
