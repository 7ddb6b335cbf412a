#pragma once
// The dialogs demo (`brinewick --demo popups`): a message box, the notice band and the
// ticker in Korean, English and Japanese on a sea-coloured backdrop.

namespace engine {
class Scene;
class Resources;
} // namespace engine

void buildPopupDemo(engine::Scene& scene, const engine::Resources& resources);
