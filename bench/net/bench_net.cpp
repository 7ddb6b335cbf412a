// Cost of the game link's own work beside the raw libbz2 call on the same bytes.
//   Request/<name>/ours : build + compress into a client frame (what SendMessage does before send)
//   Request/<name>/bz2  : BZ2_bzBuffToBuffCompress of the same message, block size 3
//   Answer/<name>/ours  : cut a server frame + copy to the 4096-byte queue buffer +
//                         decompress + decode (what the receive thread and getRecvData do)
//   Answer/<name>/bz2   : BZ2_bzBuffToBuffDecompress of the same compressed bytes
// The summary after the run prints ours / bz2 per message (fastest repetition of each,
// e.g. --benchmark_repetitions=5; CPU time, so other load on the machine counts less); the goal
// is at most 1.05.

#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/BZip2Scratch.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/WheelResult.h"
#include "net/RecvQueue.h"

using namespace GameMessages;

namespace {

// Measures each game message twice, once through the client's own code path and once through bare
// libbz2, and relates the two times. requests() and answers() supply the messages as named
// builders, and main registers an ours and a bz2 benchmark for each one. The benchmark names carry
// the pairing: RatioReporter collects times under them during the run, and printSummary later
// finds the partner by swapping the name's ending.
const std::string kKey = "2212202619443";

// build writes the message into a buffer the caller owns, so the same buffer can be reused from
// one iteration to the next.
struct Named {
    std::string name;
    std::function<bool(MessageBuffer&)> build;
};

std::vector<Named> requests() {
    return {
        {"ping", [](MessageBuffer& m) { return buildClientPing(m); }},
        {"userdata", [](MessageBuffer& m) { return buildGetUserData(m, 123456, 3); }},
        {"dropstart", [](MessageBuffer& m) { return buildKeyedRequest(m, MEDAL_DROP_START, kKey); }},
        {"dropfinish", [](MessageBuffer& m) { return buildKeyedRequest(m, MEDAL_DROP_FINISH, kKey); }},
        {"spin", [](MessageBuffer& m) { return buildKeyedRequest(m, WHEEL_SPIN, kKey); }},
        {"wup", [](MessageBuffer& m) { return buildWUPBigSmall(m, kKey, 1); }},
        {"take", [](MessageBuffer& m) { return buildKeyedRequest(m, TAKE, kKey); }},
        {"rich", [](MessageBuffer& m) { return buildKeyedRequest(m, RICH, kKey); }},
        {"line4", [](MessageBuffer& m) { return buildLine4Message(m, kKey, line4Text("Nemo", 1234567)); }},
    };
}

// Fixed values, so the spin answer compresses to the same bytes on every run and the figures stay
// comparable.
WheelSpinAnswer sampleSpin() {
    WheelSpinAnswer a;
    a.wheel = {1, 2, 3, 4};
    a.reel = {5, 17, 23, 0};
    a.lines = {1, 0, 1};
    a.resultScore = 15000;
    a.spinCount = 420000;
    return a;
}

// Each answer with the decode the client runs on it.
struct AnswerCase {
    std::string name;
    std::function<bool(MessageBuffer&)> build;
    std::function<bool(Bytes)> decode;
};

// Makes a decode step for one answer type. The answer is a fresh local on each call, and
// DoNotOptimize keeps the compiler from dropping the decoded fields that nothing else reads.
template <class T>
std::function<bool(Bytes)> decoder() {
    return [](Bytes b) {
        T a;
        const bool ok = GameMessages::decode(b, a);
        benchmark::DoNotOptimize(a);
        return ok;
    };
}

std::vector<AnswerCase> answers() {
    return {
        {"ping", [](MessageBuffer& m) { return buildPing(m); }, [](Bytes b) { return peekType(b).has_value(); }},
        {"userdata", [](MessageBuffer& m) { return buildAnswer(m, UserDataAnswer{1, 2, 3, 1, 1}); }, decoder<UserDataAnswer>()},
        {"dropstart", [](MessageBuffer& m) { return buildAnswer(m, DropStartAnswer{3, 10, 99000}); }, decoder<DropStartAnswer>()},
        {"dropfinish", [](MessageBuffer& m) { return buildAnswer(m, DropFinishAnswer{5000, 800}); }, decoder<DropFinishAnswer>()},
        {"spin", [](MessageBuffer& m) { return buildAnswer(m, sampleSpin()); },
         [](Bytes b) {
             // Static, so the result is constructed once and later iterations pay only for
             // decoding and filling it.
             static WheelResult r;
             WheelSpinAnswer a;
             if (!GameMessages::decode(b, a)) return false;
             fillWheelResult(a, r);
             benchmark::DoNotOptimize(r);
             return true;
         }},
        {"event", [](MessageBuffer& m) { return buildAnswer(m, WheelEventAnswer{8, 7, 2, 1}); }, decoder<WheelEventAnswer>()},
        {"wup", [](MessageBuffer& m) { return buildAnswer(m, WUPResultAnswer{2, 1}); }, decoder<WUPResultAnswer>()},
        {"take", [](MessageBuffer& m) { return buildAnswer(m, TakeAnswer{123456}); }, decoder<TakeAnswer>()},
        {"rich", [](MessageBuffer& m) { return buildAnswer(m, RichAnswer{1, 3}); }, decoder<RichAnswer>()},
        {"notice", [](MessageBuffer& m) { return buildAnswer(m, NoticeAnswer{0, "Nemo;1,234,567"}); }, decoder<NoticeAnswer>()},
        {"sameuser", [](MessageBuffer& m) { return buildSameUser(m); }, [](Bytes b) { return peekType(b).has_value(); }},
    };
}

// The buffers and the scratch live outside the loop, so their storage can be reused across
// iterations. The build stays inside, because it is part of the cost being compared.
void requestOurs(benchmark::State& state, Named req) {
    MessageBuffer msg;
    std::vector<std::uint8_t> frame;
    BZip2Scratch scratch;
    for (auto _ : state) {
        req.build(msg);
        compressFrame(msg.bytes(), FrameKind::Client, frame, &scratch);
        benchmark::DoNotOptimize(frame.data());
    }
}

// Builds the message once, before the loop. The ratio therefore charges building and framing
// wholly to the ours side.
void requestRaw(benchmark::State& state, Named req) {
    MessageBuffer msg;
    req.build(msg);
    std::vector<char> out(1024);
    for (auto _ : state) {
        // len is both input and output: the call reads it as the room in out and overwrites it
        // with the compressed size. Without the reset, the second iteration would offer only the
        // size of the first result.
        unsigned int len = static_cast<unsigned int>(out.size());
        BZ2_bzBuffToBuffCompress(out.data(), &len, reinterpret_cast<char*>(msg.data.data()),
                                 static_cast<unsigned int>(msg.size), 3, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
}

// Compresses and frames the answer once, since that is the server's work, then times the receiving
// path from cutter to queue to decompression to decode.
void answerOurs(benchmark::State& state, AnswerCase ans) {
    MessageBuffer msg;
    ans.build(msg);
    const auto frame = frameServer(Global::Compress(msg.bytes()));
    FrameCutter cutter(FrameCutter::Kind::ServerFrames);
    RecvQueue queue;
    std::vector<std::uint8_t> message;
    BZip2Scratch scratch;
    for (auto _ : state) {
        // One whole frame goes in and one payload comes out per iteration, so the cutter does not
        // pile up input as the run goes on.
        cutter.append(frame);
        Bytes payload;
        cutter.pop(payload);
        queue.push(payload);
        auto entry = queue.pop();
        decompressInto(Bytes(entry->recvData.data(), entry->length), message, NetConfig::NET_RECVBUFFERSIZE, &scratch);
        // Recycled only after decompressInto, which reads straight from the entry's buffer. The
        // move gives the entry back to the queue, so it must not be used below this line.
        queue.recycle(std::move(entry));
        // A failed decode marks the run as an error, and ReportRuns then keeps its time out of the
        // ratios.
        if (!ans.decode(message)) state.SkipWithError("decode failed");
    }
}

void answerRaw(benchmark::State& state, AnswerCase ans) {
    MessageBuffer msg;
    ans.build(msg);
    // The same compressed payload answerOurs uses, but without the frame around it.
    auto compressed = Global::Compress(msg.bytes());
    std::vector<char> out(4096);
    for (auto _ : state) {
        // Reset each time for the same reason as in requestRaw: the call replaces the capacity
        // with the decompressed size.
        unsigned int len = static_cast<unsigned int>(out.size());
        BZ2_bzBuffToBuffDecompress(out.data(), &len, reinterpret_cast<char*>(compressed.data()),
                                   static_cast<unsigned int>(compressed.size()), 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
}


// Console output as usual, plus the ours/bz2 ratio per message at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The fastest repetition of each benchmark: the least disturbed by other load.
        for (const Run& r : runs) {
            // With repetitions the library also reports aggregates such as mean and median. Only
            // real iteration runs may compete for the minimum.
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            // emplace inserts only when the name is new, otherwise the stored time is lowered if
            // this one is smaller. Times of 950, 900 and 1000 leave 900.
            auto [it, fresh] = times.emplace(r.run_name.str(), r.GetAdjustedCPUTime());
            if (!fresh) it->second = std::min(it->second, r.GetAdjustedCPUTime());
        }
    }
    void printSummary() const {
        std::printf("\n%-24s %12s %12s %8s\n", "message", "ours", "bz2", "ratio");
        double worst = 0;
        for (const auto& [name, ours] : times) {
            // For "Request/ping/ours" the cut is at 12, which leaves "Request/ping" and looks up
            // "Request/ping/bz2". Names ending in /bz2 are skipped, so each pair prints once.
            const auto cut = name.rfind("/ours");
            if (cut == std::string::npos) continue;
            const auto raw = times.find(name.substr(0, cut) + "/bz2");
            // The partner is absent when a filter left it out or its run failed; a time of zero
            // would make the division meaningless.
            if (raw == times.end() || raw->second <= 0) continue;
            const double ratio = ours / raw->second;
            worst = std::max(worst, ratio);
            std::printf("%-24s %12.0f %12.0f %8.3f\n", name.substr(0, cut).c_str(), ours, raw->second, ratio);
        }
        // Prints 0.000 when no pair was complete. The goal is only shown here and does not affect
        // the exit code.
        std::printf("worst ratio %.3f (goal <= 1.05)\n", worst);
    }

private:
    // Fastest CPU time per iteration, keyed by full benchmark name. The map is sorted, so Answer
    // rows print before Request rows.
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Named& r : requests()) {
        // Each registration takes its own copy of r, so the temporary vector from requests() may
        // go away before the benchmarks run.
        benchmark::RegisterBenchmark(("Request/" + r.name + "/ours").c_str(), requestOurs, r);
        benchmark::RegisterBenchmark(("Request/" + r.name + "/bz2").c_str(), requestRaw, r);
    }
    for (const AnswerCase& a : answers()) {
        benchmark::RegisterBenchmark(("Answer/" + a.name + "/ours").c_str(), answerOurs, a);
        benchmark::RegisterBenchmark(("Answer/" + a.name + "/bz2").c_str(), answerRaw, a);
    }
    benchmark::Initialize(&argc, argv);
    // Stops before any benchmark runs if a flag is left that the library did not consume.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Must outlive the run, since printSummary reads the times that ReportRuns gathered.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
