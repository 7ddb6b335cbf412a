/*
 * Turns a JSON document into a detached tree of game objects in two passes. Loading by resource
 * path feeds the text parser, which feeds build(). The first pass walks the document recursively,
 * creating each object with its fields, components and children, while component factories queue
 * reference work in a shared TemplateRefs. The second pass gives that TemplateRefs the finished
 * root and runs the queue. Problems inside the tree become error lines and the build goes on.
 */
#include "engine/assets/TemplateLoader.h"

#include "core/Log.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <nlohmann/json.hpp>

namespace engine {

// Defined here because destroying or moving the unique_ptr member needs GameObject as a complete
// type, and the header only forward-declares it.
TemplateBuild::TemplateBuild() = default;
TemplateBuild::TemplateBuild(TemplateBuild&&) noexcept = default;
TemplateBuild& TemplateBuild::operator=(TemplateBuild&&) noexcept = default;
TemplateBuild::~TemplateBuild() = default;

namespace {

// Deeper trees than this are refused rather than risking the stack on hostile input.
constexpr int kMaxDepth = 64;

using nlohmann::json;

// A bare number fills all three axes, and a two-element array takes z from `fallback`: scale [2,
// 3] gets its z from Vec3::one(), position [2, 3] from Vec3{}. Other sizes or a non-numeric
// element give nullopt, and the caller then leaves the transform unchanged.
std::optional<Vec3> readVec3(const json& v, Vec3 fallback) {
    if (v.is_number()) {
        float f = v.get<float>();
        return Vec3{f, f, f};
    }
    if (!v.is_array() || v.size() < 2 || v.size() > 3) return std::nullopt;
    for (const auto& e : v)
        if (!e.is_number()) return std::nullopt;
    return Vec3{v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : fallback.z};
}

// Working state of one build: the recursion in node() and component() shares one error list and
// one reference queue.
class Builder {
public:
    std::vector<std::string> errors;
    TemplateRefs refs;

    void error(const std::string& where, const std::string& what) {
        std::string line = where + ": " + what;
        Log::warn("template: ", line);
        errors.push_back(std::move(line));
    }

    // Returns nullptr only for an entry that is not an object. The path in messages starts with
    // the root's own name, as in "Menu/panel/okBtn", whereas a reference to the same object omits
    // it: "@panel/okBtn". Components are made before children, so a parent's deferred steps are
    // queued ahead of its descendants'.
    std::unique_ptr<GameObject> node(const json& doc, const std::string& parentPath, int depth) {
        if (!doc.is_object()) {
            error(parentPath.empty() ? "(root)" : parentPath, "object entry is not a JSON object; skipped");
            return nullptr;
        }
        std::string name = "GameObject";
        if (auto it = doc.find("name"); it != doc.end() && it->is_string()) name = it->get<std::string>();
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        auto go = GameObject::create(name);

        if (auto it = doc.find("tag"); it != doc.end()) {
            if (it->is_string()) go->setTag(it->get<std::string>());
            else error(path, "\"tag\" is not text");
        }
        if (auto it = doc.find("layer"); it != doc.end()) {
            // The is_string() test must come first: get_ref throws on a value of another type, and
            // nothing in this method would catch it.
            if (it->is_number_integer()) go->setLayer(it->get<int>());
            else if (!it->is_string() || !go->setLayer(std::string_view(it->get_ref<const std::string&>())))
                error(path, "unknown layer " + it->dump());
        }
        if (auto it = doc.find("active"); it != doc.end()) {
            if (it->is_boolean()) go->setActive(it->get<bool>());
            else error(path, "\"active\" is not true/false");
        }
        Transform& t = go->transform();
        if (auto it = doc.find("position"); it != doc.end()) {
            // readVec3 accepts a bare number, which has no sensible meaning as a position, so it
            // is reported as bad here.
            if (auto v = readVec3(*it, Vec3{}); v && !it->is_number()) t.setLocalPosition(*v);
            else error(path, "bad \"position\" " + it->dump());
        }
        if (auto it = doc.find("rotation"); it != doc.end()) {
            // A number is tested first, otherwise readVec3 would spread one angle over all three
            // axes.
            if (it->is_number()) t.setLocalRotation(it->get<float>());
            else if (auto v = readVec3(*it, Vec3{}); v && !it->is_number()) t.setLocalEulerAngles(*v);
            else error(path, "bad \"rotation\" " + it->dump());
        }
        if (auto it = doc.find("scale"); it != doc.end()) {
            // Here a bare number is welcome: 2 scales by (2, 2, 2).
            if (auto v = readVec3(*it, Vec3::one())) t.setLocalScale(*v);
            else error(path, "bad \"scale\" " + it->dump());
        }

        if (auto it = doc.find("components"); it != doc.end()) {
            if (!it->is_array()) error(path, "\"components\" is not a list");
            else
                for (const auto& c : *it) component(*go, c, path);
        }
        if (auto it = doc.find("children"); it != doc.end()) {
            if (!it->is_array()) {
                error(path, "\"children\" is not a list");
            } else if (depth + 1 >= kMaxDepth) {
                // The root has depth 0, so with a limit of 64 the deepest object built has depth
                // 63; that object is kept and only its children are dropped.
                error(path, "tree deeper than " + std::to_string(kMaxDepth) + " levels; children skipped");
            } else {
                // An entry that yields nullptr has already been reported, and its siblings still
                // build.
                for (const auto& c : *it)
                    if (auto child = node(c, path, depth + 1)) go->addChild(std::move(child));
            }
        }
        return go;
    }

    void component(GameObject& go, const json& c, const std::string& path) {
        if (!c.is_object()) return error(path, "component entry is not a JSON object");
        auto it = c.find("type");
        if (it == c.end() || !it->is_string()) return error(path, "component without a \"type\"");
        const std::string& type = it->get_ref<const std::string&>();
        const ComponentFactory* factory = ComponentRegistry::find(type);
        if (!factory) return error(path, "unknown component type \"" + type + "\"; skipped");
        // Marks where this factory's additions begin. With two components present, one that adds a
        // third and then throws gets index 2 disabled, and the earlier two are untouched. The
        // disabled component stays attached, and steps it had already deferred still run in the
        // second pass.
        std::size_t before = go.components().size();
        try {
            (*factory)(go, c, refs);
        } catch (const std::exception& e) {
            // Whatever the factory added before it gave up stays switched off.
            for (std::size_t i = before; i < go.components().size(); ++i) go.components()[i]->setEnabled(false);
            error(path, "component \"" + type + "\" skipped: " + e.what());
        }
    }
};

} // namespace

TemplateBuild TemplateLoader::build(const nlohmann::json& doc) {
    TemplateBuild out;
    if (!doc.is_object()) {
        out.errors.push_back("template is not a JSON object");
        Log::warn("template: not a JSON object");
        return out;
    }
    Builder b;
    out.root = b.node(doc, "", 0);
    // References can be looked up only from here on, since the root is unknown to TemplateRefs
    // while the tree is being built.
    b.refs.setRoot(out.root.get());
    try {
        // A throwing step ends the pass, so the steps queued after it do not run; the tree is
        // still returned, with the failure listed.
        b.refs.resolveAll();
    } catch (const std::exception& e) {
        b.error(out.root ? out.root->name() : "(root)", std::string("reference step failed: ") + e.what());
    }
    // TemplateRefs only collects its messages, so they are logged here and listed after the errors
    // of the first pass.
    for (const auto& e : b.refs.errors()) {
        Log::warn("template: ", e);
        b.errors.push_back(e);
    }
    out.errors = std::move(b.errors);
    return out;
}

TemplateBuild TemplateLoader::buildFromText(std::string_view jsonText) {
    // With exceptions turned off, malformed text comes back as a discarded value, tested below.
    json doc = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (doc.is_discarded()) {
        TemplateBuild out;
        out.errors.push_back("template text is not JSON");
        Log::warn("template: text is not JSON");
        return out;
    }
    return build(doc);
}

TemplateBuild TemplateLoader::load(const Resources& resources, std::string_view path) {
    // A missing file, a refused path and an unreadable file all arrive here as nullopt and share
    // one message.
    auto text = resources.loadText(path);
    if (!text) {
        TemplateBuild out;
        out.errors.push_back("template resource not found: " + std::string(path));
        Log::warn("template: resource not found: ", path);
        return out;
    }
    return buildFromText(*text);
}

} // namespace engine
