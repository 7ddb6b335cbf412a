#pragma once
// The boot's scenes and components.
//
// registerBootComponents: template factories for "Company", "Title", "LoginPopup",
// "JoinPopup", "FindPwdPopup", "ChangePasswordPopup", "NickNamePopup" (refs by the field
// names of each class) and the games-service screens.
// registerBootScenes: the scenes "Company" and "Title", built from the packaged templates
// "Scene/Company" and "Scene/Title". The first scene also makes the run's survivors that do
// not exist yet: the popup registry and the games-service manager.

namespace engine {
class Resources;
class SceneManager;
}  // namespace engine

void registerBootComponents();
void registerBootScenes(engine::SceneManager& scenes, const engine::Resources& resources);
