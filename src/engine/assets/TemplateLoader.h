#pragma once
// Builds a GameObject tree from a JSON template:
//   {"name":"MessageBox","tag":"","layer":"UI" | 5,"active":true,
//    "position":[x,y,z],"rotation":z,"scale":[x,y,z],
//    "components":[{"type":"Sprite", ...props}, ...],
//    "children":[ {...same shape...}, ... ]}
// Every key is optional ("name" defaults to "GameObject", "active" to true, "scale" to 1).
// "layer" is a layer index or a registered layer name.
//
// Components are made through ComponentRegistry. A component whose type is unknown or whose
// factory throws is skipped and reported (logged and listed in `errors`); the rest of the
// tree still builds. References ("@path") are resolved in a second pass (TemplateRefs).
//
// The tree comes back detached (no parent, not in a scene); the caller parents it or hands
// it to the scene. Main thread only.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Resources;

struct TemplateBuild {
    std::unique_ptr<GameObject> root;   // nullptr when the document is not a template at all
    std::vector<std::string> errors;    // one line per skipped component, bad field or bad reference

    TemplateBuild();
    TemplateBuild(TemplateBuild&&) noexcept;
    TemplateBuild& operator=(TemplateBuild&&) noexcept;
    ~TemplateBuild();

    explicit operator bool() const { return root != nullptr; }
};

class TemplateLoader {
public:
    static TemplateBuild build(const nlohmann::json& doc);
    // Parses `jsonText` first; text that is not JSON gives no root and one error.
    static TemplateBuild buildFromText(std::string_view jsonText);
    // A packaged template by resource path ("Popup/MessageBox").
    static TemplateBuild load(const Resources& resources, std::string_view path);
};

} // namespace engine
