/*
 * Teaches the component registry to build UI widgets from JSON templates. For each template name a
 * factory adds the component to the object, reads the shared widget properties, then runs a filler
 * for the type's own ones. The small readers at the top return a fallback when a property is
 * absent or of the wrong type, so defaults mostly come from the component itself. References to
 * other objects are queued on TemplateRefs and resolved later, so they are still unset while a
 * filler runs.
 */
#include "engine/ui/UiComponents.h"

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/DropDown.h"
#include "engine/ui/Grid.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {

using json = nlohmann::json;

Vec2 vec2(const json& p, const char* key, Vec2 fallback) {
    auto it = p.find(key);
    // Extra elements are ignored, but one bad element rejects the pair: [10, "x"] gives the whole
    // fallback, not a mix of both.
    if (it == p.end() || !it->is_array() || it->size() < 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

Color color(const json& p, const char* key, Color fallback) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_string()) return fallback;
    return Color::parse(it->get<std::string>(), fallback);
}

// The result type follows the fallback, so pass 1.0f and not 1 for a fractional property: with an
// int fallback, 0.5 would be read as 0.
template <class T>
T num(const json& p, const char* key, T fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_number() ? it->get<T>() : fallback;
}

bool flag(const json& p, const char* key, bool fallback) {
    auto it = p.find(key);
    // Only JSON true and false count; a 0 or 1 leaves the fallback in place.
    return it != p.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string str(const json& p, const char* key, std::string fallback = {}) {
    auto it = p.find(key);
    return it != p.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void widgetProps(Widget& w, const json& p) {
    // The widget's current values serve as fallbacks, so a property left out of the template keeps
    // what the constructor set.
    w.size = vec2(p, "size", w.size);
    w.pivot = vec2(p, "pivot", w.pivot);
    w.depth = num(p, "depth", w.depth);
    w.color = color(p, "color", w.color);
    w.raycastTarget = flag(p, "raycast", w.raycastTarget);
}

// Resolves the object path in p[key] into `out` once the tree exists.
void refObject(TemplateRefs& refs, const json& p, const char* key, GameObject*& out) {
    std::string path = str(p, key);
    if (path.empty()) return;
    // The path is captured by value because the local string is gone when the call runs. `out` is
    // captured by reference, so the component that holds it must still exist at the same address
    // by then.
    refs.defer([&out, path](const TemplateRefs& r) { out = r.object(path); });
}

template <class T>
void refComponent(TemplateRefs& refs, const json& p, const char* key, T*& out) {
    std::string path = str(p, key);
    if (path.empty()) return;
    refs.defer([&out, path](const TemplateRefs& r) {
        GameObject* o = r.object(path);
        out = o ? o->getComponent<T>() : nullptr;
        // An object without the wanted component is reported here, with its path. When the object
        // itself is not found, `out` just becomes null.
        if (o && !out) r.addError(path + ": no such component there");
    });
}

void bindings(TemplateRefs& refs, const json& p, const char* key, std::vector<MessageBinding>& out) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_array()) return;
    for (const auto& b : *it) {
        if (!b.is_object()) continue;
        std::string target = b.value("target", std::string("@"));
        std::string message = b.value("message", std::string());
        if (message.empty()) continue;
        // The message is stored at once with a null target, which keeps the bindings in template
        // order; the deferred call fills in the target.
        out.push_back({nullptr, message});
        // The index is captured instead of a pointer to the element, since later push_backs may
        // move the vector's storage. It is taken after the push, so skipped entries do not shift
        // it.
        std::size_t index = out.size() - 1;
        refs.defer([&out, index, target](const TemplateRefs& r) { out[index].target = r.object(target); });
    }
}

PanelLook look(const json& p, PanelLook l) {
    auto it = p.find("look");
    if (it == p.end() || !it->is_object()) return l;
    // Each field falls back to the look passed in, so a template may give just a "radius" and keep
    // the other values.
    l.top = color(*it, "top", l.top);
    l.bottom = color(*it, "bottom", l.bottom);
    l.border = color(*it, "border", l.border);
    l.borderWidth = num(*it, "borderWidth", l.borderWidth);
    l.radius = num(*it, "radius", l.radius);
    return l;
}

TextAlign align(const std::string& s, TextAlign fallback) {
    if (s == "left") return TextAlign::Left;
    if (s == "center" || s == "centre") return TextAlign::Center;
    if (s == "right") return TextAlign::Right;
    return fallback;
}

template <class T, class Fn>
void reg(const char* name, Fn fill) {
    // The filler is copied into the registered factory, which may run long after reg() has
    // returned.
    ComponentRegistry::add(name, [fill](GameObject& go, const json& p, TemplateRefs& refs) -> Component* {
        auto& c = go.addComponent<T>();
        // Widget properties are read before the filler runs, so a filler can rely on size and
        // pivot; the ScrollView one does. Types not derived from Widget skip this step at compile
        // time.
        if constexpr (std::is_base_of_v<Widget, T>) widgetProps(c, p);
        fill(c, p, refs);
        return &c;
    });
}

}  // namespace

void registerUiComponents() {
    reg<Sprite>("Sprite", [](Sprite& s, const json& p, TemplateRefs&) {
        s.image = str(p, "image");
        s.shape = flag(p, "shape", s.shape);
        s.look = look(p, s.look);
        s.frame = num(p, "frame", s.frame);
        s.frameCount = num(p, "frameCount", s.frameCount);
        s.fillAmount = num(p, "fill", s.fillAmount);
    });
    reg<UITexture>("Texture", [](UITexture& t, const json& p, TemplateRefs&) {
        if (auto f = str(p, "file"); !f.empty()) t.setImageFile(f);
    });
    reg<Label>("Label", [](Label& l, const json& p, TemplateRefs&) {
        l.text = str(p, "text");
        l.style.size = num(p, "fontSize", l.style.size);
        l.style.bold = flag(p, "bold", l.style.bold);
        // A missing or unknown "align" centres the text, whatever the style held before.
        l.style.align = align(str(p, "align"), TextAlign::Center);
        l.style.outline = num(p, "outline", l.style.outline);
        l.style.outlineColor = color(p, "outlineColor", l.style.outlineColor);
        l.style.linkColor = color(p, "linkColor", l.style.linkColor);
        l.wrap = flag(p, "wrap", l.wrap);
        const std::string fit = str(p, "fit");
        // Other values, and no value at all, leave the label's own fit mode as it is.
        if (fit == "none") l.fit = Label::Fit::None;
        else if (fit == "scroll") l.fit = Label::Fit::ScrollEnd;
    });
    reg<Panel>("Panel", [](Panel& pn, const json& p, TemplateRefs&) {
        pn.setAlpha(num(p, "alpha", 1.0f));
        pn.clip = flag(p, "clip", pn.clip);
    });
    reg<Button>("Button", [](Button& b, const json& p, TemplateRefs& refs) {
        b.interactable = flag(p, "interactable", b.interactable);
        b.normalColor = color(p, "normalColor", b.normalColor);
        b.pressedColor = color(p, "pressedColor", b.pressedColor);
        b.disabledColor = color(p, "disabledColor", b.disabledColor);
        b.clickSound = str(p, "clickSound");
        refComponent(refs, p, "target", b.target);
        bindings(refs, p, "onClick", b.onClickMessages);
    });
    reg<Toggle>("Toggle", [](Toggle& t, const json& p, TemplateRefs& refs) {
        t.interactable = flag(p, "interactable", t.interactable);
        // The state is set silently, so loading a template fires no handlers. Group and checkmark
        // are not resolved yet; start() later registers the toggle and shows or hides the mark.
        t.setIsOn(flag(p, "isOn", false), false);
        refObject(refs, p, "checkmark", t.checkmark);
        refComponent(refs, p, "group", t.group);
        bindings(refs, p, "onChange", t.onChangeMessages);
    });
    // A ToggleGroup is a plain Component with no size or colour, so it is registered directly and
    // reads a single property.
    ComponentRegistry::add("ToggleGroup", [](GameObject& go, const json& p, TemplateRefs&) -> Component* {
        auto& g = go.addComponent<ToggleGroup>();
        g.allowSwitchOff = flag(p, "allowSwitchOff", false);
        return &g;
    });
    reg<InputField>("InputField", [](InputField& f, const json& p, TemplateRefs& refs) {
        f.password = flag(p, "password", f.password);
        f.charLimit = num(p, "charLimit", f.charLimit);
        f.setText(str(p, "text"));
        refComponent(refs, p, "textLabel", f.textLabel);
        refObject(refs, p, "placeholder", f.placeholder);
    });
    reg<Slider>("Slider", [](Slider& s, const json& p, TemplateRefs& refs) {
        // The range has to be set before the value, which setValue() clamps to it. With min 10,
        // max 20 and value 15, the default range 0..1 would first cut the value to 1, and the new
        // range would not bring it back.
        s.minValue = num(p, "min", s.minValue);
        s.maxValue = num(p, "max", s.maxValue);
        // Without a "value" the slider starts at its minimum. The fill and handle are still
        // unresolved here and take their positions in start().
        s.setValue(num(p, "value", s.minValue), false);
        refComponent(refs, p, "fill", s.fill);
        refObject(refs, p, "handle", s.handle);
    });
    reg<ProgressBar>("ProgressBar", [](ProgressBar& b, const json& p, TemplateRefs& refs) {
        // Here too the bar's sprite is resolved later, and start() applies the stored value to it.
        b.setValue(num(p, "value", 0.0f));
        refComponent(refs, p, "fill", b.fill);
    });
    reg<DropDown>("DropDown", [](DropDown& d, const json& p, TemplateRefs& refs) {
        if (auto it = p.find("options"); it != p.end() && it->is_array())
            for (auto& o : *it)
                if (o.is_string()) d.options.push_back(o.get<std::string>());
        d.setValue(num(p, "value", 0), false);
        d.rowHeight = num(p, "rowHeight", d.rowHeight);
        d.fontSize = num(p, "fontSize", d.fontSize);
        refComponent(refs, p, "caption", d.captionLabel);
    });
    reg<ScrollView>("ScrollView", [](ScrollView& s, const json& p, TemplateRefs& refs) {
        s.vertical = flag(p, "vertical", s.vertical);
        s.horizontal = flag(p, "horizontal", s.horizontal);
        s.contentSize = vec2(p, "contentSize", s.contentSize);
        refObject(refs, p, "content", s.content);
        GameObject& go = s.gameObject();
        // An existing Panel on the object is reused, so a template can supply its own; clipping is
        // switched on either way.
        Panel* clipPanel = go.getComponent<Panel>();
        if (!clipPanel) clipPanel = &go.addComponent<Panel>();
        clipPanel->clip = true;
        // A panel without a width takes the view's whole size, while one that has its own keeps
        // it. The pivot is copied in both cases, so the two rectangles share their anchor.
        if (clipPanel->size.x <= 0) clipPanel->size = s.size;
        clipPanel->pivot = s.pivot;
    });
    ComponentRegistry::add("Grid", [](GameObject& go, const json& p, TemplateRefs&) -> Component* {
        auto& g = go.addComponent<Grid>();
        g.cell = vec2(p, "cell", g.cell);
        g.columns = num(p, "columns", g.columns);
        return &g;
    });
}

}  // namespace engine
