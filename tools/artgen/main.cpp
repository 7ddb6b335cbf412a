// artgen: draws every picture of the game into the content folder, or, with --gallery,
// writes contact sheets of what is there.
//   artgen --out CONTENT_DIR [--tables DIR] [--threads N] [--only NAME_PREFIX]
//   artgen --gallery OUT_DIR --out CONTENT_DIR

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "GameTables.h"
#include "Gallery.h"
#include "Lettering.h"

int main(int argc, char** argv) {
    std::string out, tables, gallery, only;
    int threads = 4;
    // Options come in pairs, so a last argument without a partner is never read: a lone `--out`
    // leaves `out` empty and ends at the usage text.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--out") out = v;
        else if (a == "--tables") tables = v;
        else if (a == "--gallery") gallery = v;
        else if (a == "--only") only = v;
        else if (a == "--threads") threads = std::max(1, std::atoi(v.c_str()));
        else {
            std::fprintf(stderr, "artgen: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: artgen --out CONTENT_DIR [--tables DIR] [--threads N] [--gallery OUT_DIR]\n");
        return 2;
    }
    // Gallery mode returns here, before tables are loaded or jobs built. A negative count means
    // failure.
    if (!gallery.empty()) {
        int n = artgen::Gallery::write(out, gallery);
        if (n < 0) return 1;
        std::printf("artgen: %d contact sheets in %s\n", n, gallery.c_str());
        return 0;
    }

    auto t0 = std::chrono::steady_clock::now();
    artgen::GameTables t;
    // Without --tables, the jobs are built from a default-constructed GameTables.
    if (!tables.empty()) t.load(tables);
    artgen::JobList jobs;
    artgen::addPlayArt(jobs, t);
    artgen::addReelArt(jobs, t);
    artgen::addCreatureArt(jobs, t);
    artgen::addFishArt(jobs, t);
    artgen::addLobbyArt(jobs, t);
    artgen::addCardArt(jobs, t);
    artgen::addRewardArt(jobs, t);
    // `rfind(only, 0)` can match only at index 0, which makes this a prefix test without scanning
    // the whole name.
    if (!only.empty()) std::erase_if(jobs, [&](const artgen::Job& j) { return j.name.rfind(only, 0) != 0; });

    artgen::AssetWriter writer(out);
    // Workers share this counter. Each `next++` hands out an index once, so no job runs twice, and
    // `jobs` must not change size while they run.
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < jobs.size();) jobs[i].run(writer);
        });
    // Workers hold references to `jobs` and `writer`, so all must finish before the shutdown and
    // before the results are read.
    for (auto& th : pool) th.join();
    artgen::Lettering::shutdown();

    auto failed = writer.failures();
    for (auto& f : failed) std::fprintf(stderr, "artgen: could not write %s\n", f.c_str());
    auto done = writer.written();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("artgen: %zu pictures from %zu jobs in %.2f s\n", done.size(), jobs.size(), secs);
    // A run filtered by --only leaves the stamp alone, since its count would not describe the full
    // set.
    if (only.empty()) {
        std::ofstream stamp(out + "/art.stamp");
        stamp << done.size() << " pictures\n";
    }
    return failed.empty() ? 0 : 1;
}
