// Feeds arbitrary bytes to the answer decoder (as Base64 text and as enciphered plaintext)
// and to the template loader. Nothing may crash, hang or leak.

#include "core/Global.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "web/Des.h"
#include "web/WebManager.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        // Any 32/16-byte pair works for fuzzing; the product key lives in the key resource.
        Global::cipherKey.assign(32, 'f');
        Global::cipherIV.assign(16, 'v');
        return true;
    }();
    (void)ready;
    std::string input(reinterpret_cast<const char*>(data), size);
    auto handler = [](const std::string& code, const nlohmann::json& answer) {
        (void)code;
        (void)answer.dump();
    };
    WebManager::handleAnswer(input, handler, true);
    WebManager::handleAnswer(Des::Encrypt(input), handler, false);
    engine::TemplateLoader::buildFromText(input);
    return 0;
}
