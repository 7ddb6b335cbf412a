// Feeds arbitrary bytes to the answer decoder (as Base64 text and as enciphered plaintext)
// and to the template loader. Nothing may crash, hang or leak.

#include "core/Global.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "web/Des.h"
#include "web/WebManager.h"
#include "FuzzSeeds.h"
#include <fstream>
#include <iterator>
#include <vector>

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

// Answers as the server seals them, their plaintext, and the packaged popup templates.
std::vector<std::string> fuzzSeeds() {
    Global::cipherKey.assign(32, 'f');
    Global::cipherIV.assign(16, 'v');
    std::vector<std::string> seeds;
    for (const char* plain : {R"({"code":"S0","medal":100})", R"({"code":"ES"})", R"({"code":""})", "[1,2]", "not json"})
        seeds.push_back(Des::Encrypt(plain));
    seeds.emplace_back(R"({"code":"S0"})");
    for (const char* name : {"MessageBox", "NetworkPopup", "LoadingPopup"}) {
        std::ifstream in(std::string(BRINEWICK_SOURCE_DIR) + "/content/resources/Popup/" + name + ".json");
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}
