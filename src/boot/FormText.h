#pragma once
// Caption and input helpers shared by the account forms.

#include <initializer_list>
#include <string>

namespace engine {
class InputField;
class Label;
}  // namespace engine

namespace FormText {

// Sets the label to the localised text of `key` (a missing label is skipped).
void caption(engine::Label* label, const char* key);
// Empties every input given.
void clear(std::initializer_list<engine::InputField*> inputs);
// The input's text ("" for a missing input).
std::string text(const engine::InputField* input);

}  // namespace FormText
