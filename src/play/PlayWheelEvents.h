#pragma once
// The play scene's EventWheel: forwards to the slot wheel of the running play scene.
#include <memory>

class EventWheel;

std::unique_ptr<EventWheel> makePlayWheelEvents();
