// Costs of the web channel's per-request work: the envelope both ways, an idle HTTP step
// (paid every frame) and building a small template.

#include "core/Global.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/http/HttpClient.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "web/Des.h"
#include "web/WebManager.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

// Puts a fixed 32-byte key and 16-byte IV into the Global statics. The two cipher benchmarks call
// it before their timed loops, because Des::Encrypt is handed only the text.
void setKey() {
    Global::cipherKey.assign(32, 'b');
    Global::cipherIV.assign(16, 'i');
}

void BM_Encrypt500(benchmark::State& state) {
    setKey();
    std::string text(500, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(Des::Encrypt(text));
}
BENCHMARK(BM_Encrypt500);

// The sealed body is made once, ahead of the loop and under the same key, so only decodeAnswer is
// timed.
void BM_DecodeAnswer(benchmark::State& state) {
    setKey();
    nlohmann::json answer = {{"code", "S0"}, {"smscnt", "3"}, {"giftcnt", "12"}, {"list", nlohmann::json::array()}};
    for (int i = 0; i < 10; ++i) answer["list"].push_back({{"uniqid", std::to_string(1000 + i)}, {"nick", "player"}});
    std::string body = Des::Encrypt(answer.dump());
    for (auto _ : state) benchmark::DoNotOptimize(WebManager::decodeAnswer(body));
}
BENCHMARK(BM_DecodeAnswer);

// One client serves all iterations and is never given a request, so each step finds nothing to do.
void BM_IdleHttpStep(benchmark::State& state) {
    engine::HttpClient http;
    for (auto _ : state) http.step();
}
BENCHMARK(BM_IdleHttpStep);

void BM_BuildTemplate(benchmark::State& state) {
    nlohmann::json doc = {{"name", "Root"}, {"children", nlohmann::json::array()}};
    // Cells sit 130 apart on x, from 0 to 49 * 130 = 6370; the loop below rebuilds from this one
    // document.
    for (int i = 0; i < 50; ++i)
        doc["children"].push_back({{"name", "cell" + std::to_string(i)}, {"position", {i * 130, 0, 0}}});
    for (auto _ : state) benchmark::DoNotOptimize(engine::TemplateLoader::build(doc));
}
BENCHMARK(BM_BuildTemplate);

} // namespace

BENCHMARK_MAIN();
