#pragma once
// One enciphered web request from a bot step, answered while the step runner keeps the
// frames going: the answer with its "code", or nullopt (and the step failed) when none came
// in time.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/bot/StepRunner.h"

namespace engine {
class Engine;
}

std::optional<nlohmann::json> askServer(engine::Engine& engine, StepRunner& steps, const std::string& step, const char* endpoint,
                                        nlohmann::json table, double seconds = StepRunner::kAnswerSeconds);
