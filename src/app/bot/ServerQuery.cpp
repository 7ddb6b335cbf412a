/*
 * Starts a web request on the engine's routines and waits in the step runner until the callback
 * has stored the body with its "code", so a refusal comes back as an answer too and the caller has
 * to judge the code.
 */
#include "app/bot/ServerQuery.h"

#include <memory>

#include "app/bot/StepRunner.h"
#include "engine/core/Engine.h"
#include "engine/time/RoutineScheduler.h"
#include "web/WebManager.h"

std::optional<nlohmann::json> askServer(engine::Engine& engine, StepRunner& steps, const std::string& step, const char* endpoint,
                                        nlohmann::json table, double seconds) {
    // Shared with the request, which may outlive a step that timed out.
    auto answer = std::make_shared<std::optional<nlohmann::json>>();
    engine.routines().startUnowned(WebManager::call(
        endpoint, std::move(table),
        [answer](const std::string& code, const nlohmann::json& body) {
            // Setting a key on an array or a string would throw, so a body of that kind is
            // replaced by an empty object.
            nlohmann::json out = body.is_object() ? body : nlohmann::json::object();
            out["code"] = code;
            *answer = std::move(out);
        },
        WebManager::IGNORE_SAME_USER));
    if (!steps.waitFor(step, seconds, [&] { return answer->has_value(); })) return std::nullopt;
    return **answer;
}
