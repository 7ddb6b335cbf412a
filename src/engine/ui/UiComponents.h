#pragma once

namespace engine {

// Registers every UI widget with the ComponentRegistry under its template name:
// "Sprite", "Texture", "Label", "Panel", "Button", "Toggle", "ToggleGroup", "InputField",
// "Slider", "ProgressBar", "DropDown", "ScrollView", "Grid". Safe to call more than once.
//
// Properties (all optional). Every widget: "size":[w,h], "pivot":[x,y], "depth", "color"
// ("#RRGGBB" or "#RRGGBBAA"), "raycast" (swallow presses). Object references are template
// paths ("@panel/okBtn"; "@" is the template root).
//   Sprite      "image" (resource path), "shape", "look":{"top","bottom","border",
//               "borderWidth","radius"}, "frame", "frameCount", "fill"
//   Texture     "file"
//   Label       "text", "fontSize", "bold", "align":"left|center|right", "wrap",
//               "outline", "outlineColor", "linkColor"
//   Panel       "alpha", "clip"
//   Button      "interactable", "target" (a Sprite's object), "normalColor", "pressedColor",
//               "disabledColor", "clickSound", "onClick":[{"target":"@","message":"name"}]
//               (the message is sent to the target with GameObject::sendMessage)
//   Toggle      "isOn", "interactable", "checkmark", "group", "onChange":[...]
//   ToggleGroup "allowSwitchOff"
//   InputField  "text", "password", "charLimit", "textLabel", "placeholder"
//   Slider      "min", "max", "value", "fill", "handle"
//   ProgressBar "value", "fill"
//   DropDown    "options":[...], "value", "caption", "rowHeight", "fontSize"
//   ScrollView  "content", "vertical", "horizontal", "contentSize":[w,h]
//   Grid        "cell":[w,h], "columns"
void registerUiComponents();

}  // namespace engine
