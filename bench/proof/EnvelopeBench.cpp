// Cost of sealing and opening one 500-byte answer in the web envelope, beside the bare
// OpenSSL work it needs (AES-256-CBC one shot + Base64 both ways):
//   Seal/client, Open/client : Des::Encrypt / Des::Decrypt
//   Seal/server, Open/server : the server's Envelope::seal / open
//   Seal/raw,    Open/raw    : EVP_EncryptInit_ex..Final + EVP_EncodeBlock, and back
// The summary prints each side over raw (fastest repetition); the goal is at most 1.10.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Global.h"
#include "crypto/Envelope.h"
#include "web/Des.h"

namespace {

// EVP takes bare pointers and no lengths here: it reads 32 key bytes for AES-256 and 16 IV bytes,
// so these sizes must not shrink.
const std::string kKey(32, 'b');
const std::string kIv(16, 'i');

// Grows a 41-byte head by 20-byte items until it holds at least 480 bytes: 22 items make 481, and
// closing the JSON makes 482.
std::string plainText() {
    std::string s = R"({"code":"S0","medal":"123456789","list":[)";
    while (s.size() < 480) s += R"({"n":"Nemo","v":42},)";
    // The last character is the comma after the final item; overwriting it with the bracket keeps
    // the list valid JSON.
    s.back() = ']';
    s += "}";
    return s;
}

std::string rawSeal(const std::string& plain) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // CBC padding adds 1 to 16 bytes, so one spare block is enough: 482 bytes become 496.
    std::vector<unsigned char> out(plain.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey.data()),
                       reinterpret_cast<const unsigned char*>(kIv.data()));
    EVP_EncryptUpdate(ctx, out.data(), &n1, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    // Update wrote only whole blocks (480 of 482 bytes), so the padded last block goes right
    // behind them at n1.
    EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    // Base64 gives 4 characters per started group of 3 bytes, so 496 bytes make 664. The extra
    // byte takes the NUL that EVP_EncodeBlock appends, and the resize below drops it.
    std::string b64(4 * ((n1 + n2 + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), out.data(), n1 + n2);
    b64.resize(static_cast<std::size_t>(len));
    return b64;
}

std::string rawOpen(const std::string& b64) {
    std::vector<unsigned char> bin(b64.size());
    int len = EVP_DecodeBlock(bin.data(), reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
    // EVP_DecodeBlock counts '=' padding as zero bytes: 664 characters decode to 498. Taking off
    // the two '=' gives 496, a whole number of cipher blocks, which the final decrypt step
    // requires.
    len -= static_cast<int>(std::count(b64.end() - std::min<std::size_t>(2, b64.size()), b64.end(), '='));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(static_cast<std::size_t>(len) + 16, '\0');
    int n1 = 0, n2 = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey.data()),
                       reinterpret_cast<const unsigned char*>(kIv.data()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1, bin.data(), len);
    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

// Des::Encrypt and Des::Decrypt take no key argument, so the key and IV must be in Global before
// either is called.
void useKey() {
    Global::cipherKey = kKey;
    Global::cipherIV = kIv;
}

void Seal_client(benchmark::State& state) {
    useKey();
    const std::string p = plainText();
    for (auto _ : state) benchmark::DoNotOptimize(Des::Encrypt(p));
}
void Seal_server(benchmark::State& state) {
    server::Envelope env(kKey, kIv);
    const std::string p = plainText();
    for (auto _ : state) benchmark::DoNotOptimize(env.seal(p));
}
void Seal_raw(benchmark::State& state) {
    const std::string p = plainText();
    for (auto _ : state) benchmark::DoNotOptimize(rawSeal(p));
}
void Open_client(benchmark::State& state) {
    useKey();
    // Each Open benchmark starts from the same raw-sealed text, made outside the timed loop. The
    // check in main has shown that the client seals to exactly this text.
    const std::string s = rawSeal(plainText());
    for (auto _ : state) benchmark::DoNotOptimize(Des::Decrypt(s));
}
void Open_server(benchmark::State& state) {
    server::Envelope env(kKey, kIv);
    const std::string s = rawSeal(plainText());
    for (auto _ : state) benchmark::DoNotOptimize(env.open(s));
}
void Open_raw(benchmark::State& state) {
    const std::string s = rawSeal(plainText());
    for (auto _ : state) benchmark::DoNotOptimize(rawOpen(s));
}

// main looks results up by these function names, built as "Seal" or "Open" plus "_" plus the side,
// so a rename here must be matched there.
BENCHMARK(Seal_client);
BENCHMARK(Seal_server);
BENCHMARK(Seal_raw);
BENCHMARK(Open_client);
BENCHMARK(Open_server);
BENCHMARK(Open_raw);

// Keeps the fastest time per benchmark name across repetitions.
class Fastest : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Repetitions also yield aggregate rows such as the standard deviation, which could
            // pass for a very fast time.
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
            const double t = r.GetAdjustedRealTime();
            auto it = ns.find(name);
            if (it == ns.end() || t < it->second) ns[name] = t;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    useKey();
    // With key and IV fixed, sealing is deterministic, so the two sealed texts can be compared
    // byte for byte. Ratios mean something only if both sides do the same work.
    if (Des::Decrypt(Des::Encrypt(plainText())) != plainText() || rawOpen(rawSeal(plainText())) != plainText() ||
        Des::Encrypt(plainText()) != rawSeal(plainText())) {
        std::fprintf(stderr, "envelope and raw calls disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Fastest reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-8s %-7s %10s %10s %7s\n", "envelope", "side", "ns", "raw ns", "ratio");
    double worst = 0;
    for (const char* op : {"Seal", "Open"}) {
        // A benchmark left out by a filter has no entry, and the lookup then yields 0; the ratio
        // below becomes 0 instead of dividing by zero.
        const double raw = reporter.ns[std::string(op) + "_raw"];
        for (const char* side : {"client", "server"}) {
            const double t = reporter.ns[std::string(op) + "_" + side];
            const double ratio = raw > 0 ? t / raw : 0;
            worst = std::max(worst, ratio);
            std::printf("%-8s %-7s %10.0f %10.0f %7.3f\n", op, side, t, raw, ratio);
        }
    }
    std::printf("worst envelope ratio %.3f (goal <= 1.10)\n", worst);
    return 0;
}
