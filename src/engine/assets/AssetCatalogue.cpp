/*
 * Loads a manifest of assets once, then serves them from a disk cache, downloading those that are
 * absent or fail the size and SHA-256 check. Named loads go through loadBytes, which waits for the
 * manifest, finds the entry, has ensureCached put the file in place and reads it back. Group
 * downloads pass through a queue that pumpQueue feeds to the same ensureCached. Impl holds the
 * shared state: the entries, the running transfers and the files already hashed. The manifest is
 * stored only once, so pointers to its entries last as long as the catalogue.
 */
#include "engine/assets/AssetCatalogue.h"

#include "core/Log.h"
#include "engine/assets/Image.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/http/HttpClient.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <unordered_map>

namespace engine {

namespace fs = std::filesystem;

namespace {

// The digits are lower case because isCached and ensureCached compare the result with the manifest
// hash as plain text, which lowerHex has lowered. An OpenSSL failure gives an empty string.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// An empty file gives an empty string; nullopt means it could not be opened or read. Binary mode
// keeps the byte count and hash equal to what was stored.
std::optional<std::string> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// Temporary file in the target's folder, then a rename: readers never see half a file.
bool writeAtomically(const fs::path& target, std::string_view bytes) {
    // Gives each write in this process its own temporary name, so two writes to one target do not
    // share a file.
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    fs::path tmp = target;
    // Appends to the file name instead of adding a path component: a.png becomes a.png.part0.
    tmp += ".part" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out so that a full disk shows in the stream state tested next,
        // before the rename.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Tells a token that was not given from one that has expired, which expired() alone reports alike.
// An empty weak_ptr orders equal to another empty one, while an expired one still has its control
// block and orders before or after it.
bool hasOwner(const std::weak_ptr<const void>& w) {
    return w.owner_before(std::weak_ptr<const void>{}) || std::weak_ptr<const void>{}.owner_before(w);
}

// A checked relative file path as a URL path: each segment percent-encoded, '/' kept.
std::string urlPath(std::string_view file) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 0x80 up shift to an index of 8 to 15 instead of a negative one. A
    // space (0x20) becomes %20.
    for (unsigned char c : file) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string lowerHex(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// --- CatalogueDownload ---

double CatalogueDownload::progress() const {
    // Tested before the total because a download whose files were all cached has a total of 0 and
    // would otherwise report 0 when finished.
    if (done_ && failed_.empty()) return 1.0;
    if (total_ == 0) return 0.0;
    double f = static_cast<double>(doneBytes_) / static_cast<double>(total_);
    return f >= 1.0 ? 0.999 : f;  // exactly 1 only once every file is in place
}

// --- AssetCatalogue ---

struct AssetCatalogue::Impl {
    // Filled once, when a manifest has parsed. find, groupAssets and the queue hand out pointers
    // into this vector, so adding to it later could leave them dangling.
    std::vector<CatalogueAsset> assets;
    std::unordered_map<std::string, std::size_t> byName;
    bool manifestInFlight = false;
    HttpHandle manifestRequest;
    std::vector<std::function<void(bool)>> manifestWaiters;

    // One transfer per file at a time; later askers wait on the same transfer.
    struct Fetch {
        HttpHandle request;
        std::vector<std::function<void(bool)>> waiters;
    };
    std::map<std::string, Fetch> fetches;  // by file

    // Files already checked in this run, with the size and time they had then.
    struct Checked {
        std::uintmax_t size;
        fs::file_time_type mtime;
    };
    std::unordered_map<std::string, Checked> verified;

    // Group downloads waiting for a free transfer slot.
    struct Queued {
        const CatalogueAsset* asset;
        std::shared_ptr<CatalogueDownload> op;
    };
    std::deque<Queued> queue;
    // Slots taken by group downloads; on-demand loads call ensureCached directly and are not
    // counted.
    std::size_t active = 0;
};

// The number in alive_ has no meaning: deferred completions keep a weak_ptr to it and do nothing
// once the catalogue is gone.
AssetCatalogue::AssetCatalogue(HttpClient& http, std::string baseUrl, fs::path cacheDir)
    : http_(http), cacheDir_(std::move(cacheDir)), impl_(std::make_unique<Impl>()), alive_(std::make_shared<int>(0)) {
    setBaseUrl(std::move(baseUrl));
}

AssetCatalogue::~AssetCatalogue() = default;

fs::path AssetCatalogue::defaultCacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return fs::path(xdg) / "brinewick" / "catalogue";
    const char* home = std::getenv("HOME");
    fs::path base = (home && *home) ? fs::path(home) / ".cache" : fs::temp_directory_path();
    return base / "brinewick" / "catalogue";
}

void AssetCatalogue::setBaseUrl(std::string baseUrl) {
    // File paths are appended straight to this, so the slash must be there; an empty URL stays
    // empty.
    if (!baseUrl.empty() && baseUrl.back() != '/') baseUrl += '/';
    baseUrl_ = std::move(baseUrl);
}

bool AssetCatalogue::isSafeAssetName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    // Refuses two dots anywhere, so a..b is turned away as well as the bare parent name.
    return name.find("..") == std::string_view::npos;
}

const CatalogueAsset* AssetCatalogue::find(std::string_view name) const {
    auto it = impl_->byName.find(std::string(name));
    return it == impl_->byName.end() ? nullptr : &impl_->assets[it->second];
}

std::vector<const CatalogueAsset*> AssetCatalogue::groupAssets(std::string_view group) const {
    std::vector<const CatalogueAsset*> out;
    for (const auto& a : impl_->assets)
        if (a.group == group) out.push_back(&a);
    return out;
}

void AssetCatalogue::fetchManifest(std::function<void(bool ok)> done) {
    std::weak_ptr<int> alive = alive_;
    if (manifestLoaded_) {
        http_.defer([alive, done = std::move(done)] {
            if (!alive.expired() && done) done(true);
        });
        return;
    }
    impl_->manifestWaiters.push_back(std::move(done));
    if (impl_->manifestInFlight) return;
    impl_->manifestInFlight = true;
    impl_->manifestRequest = http_.send(HttpRequest::get(baseUrl_ + "manifest.json"), [this](const HttpResponse& res) {
        // Cleared before the waiters run, so one that calls fetchManifest again after a failure
        // starts a new request instead of joining a finished one.
        impl_->manifestInFlight = false;
        bool ok = false;
        if (!res.ok()) {
            Log::warn("catalogue: manifest not available (", res.error, " status ", res.status, ")");
        } else {
            try {
                auto doc = nlohmann::json::parse(res.body);
                // Built aside and moved in at the end: an exception halfway leaves the stored list
                // and index as they were.
                std::vector<CatalogueAsset> list;
                std::unordered_map<std::string, std::size_t> index;
                // at() throws on a missing key. At this level that abandons the whole manifest,
                // while a malformed asset entry is caught below and costs only itself.
                for (const auto& g : doc.at("groups")) {
                    std::string group = g.at("name").get<std::string>();
                    if (!isSafeAssetName(group)) {
                        Log::warn("catalogue: group name refused: ", group);
                        continue;
                    }
                    for (const auto& a : g.at("assets")) {
                        CatalogueAsset ca;
                        ca.group = group;
                        try {
                            ca.name = a.at("name").get<std::string>();
                            ca.file = a.at("file").get<std::string>();
                            // get would quietly convert -1 or 1.5 to an unsigned number, so other
                            // kinds of number are refused first.
                            if (!a.at("size").is_number_unsigned()) throw std::runtime_error("size is not a count");
                            ca.size = a.at("size").get<std::uint64_t>();
                            ca.sha256 = lowerHex(a.at("sha256").get<std::string>());
                        } catch (const std::exception& e) {
                            Log::warn("catalogue: malformed entry in group ", group, " skipped: ", e.what());
                            continue;
                        }
                        if (!isSafeAssetName(ca.name) || !Resources::isSafeRelative(ca.file)) {
                            Log::warn("catalogue: entry refused (unsafe name or file): ", ca.name);
                            continue;
                        }
                        if (index.count(ca.name)) {
                            Log::warn("catalogue: duplicate asset name ignored: ", ca.name);
                            continue;
                        }
                        index.emplace(ca.name, list.size());
                        list.push_back(std::move(ca));
                    }
                }
                impl_->assets = std::move(list);
                impl_->byName = std::move(index);
                manifestLoaded_ = true;
                ok = true;
            } catch (const std::exception& e) {
                Log::warn("catalogue: manifest unreadable: ", e.what());
            }
        }
        // Taken out first because a waiter may call fetchManifest and add to the member list
        // during the loop.
        auto waiters = std::move(impl_->manifestWaiters);
        impl_->manifestWaiters.clear();
        for (auto& w : waiters)
            if (w) w(ok);
    });
}

// Goes from cheap to costly: file size, then the remembered check, then reading and hashing the
// whole file. A file system error, such as a missing file, counts as not cached.
bool AssetCatalogue::isCached(const CatalogueAsset& asset) const {
    fs::path p = cacheDir_ / asset.file;
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec || size != asset.size) return false;
    auto mtime = fs::last_write_time(p, ec);
    if (ec) return false;
    auto it = impl_->verified.find(asset.file);
    if (it != impl_->verified.end() && it->second.size == size && it->second.mtime == mtime) return true;
    auto bytes = readFile(p);
    if (!bytes || bytes->size() != asset.size || sha256Hex(*bytes) != asset.sha256) return false;
    // Stores the time read before the bytes were, so a write after that point can show as a
    // changed time and force a new hash.
    impl_->verified[asset.file] = {size, mtime};
    return true;
}

void AssetCatalogue::downloadSize(std::vector<std::string> groups, std::function<void(std::optional<std::uint64_t>)> done) {
    fetchManifest([this, groups = std::move(groups), done = std::move(done)](bool ok) {
        if (!done) return;
        if (!ok) return done(std::nullopt);
        std::uint64_t bytes = 0;
        for (const auto& g : groups)
            for (const CatalogueAsset* a : groupAssets(g))
                if (!isCached(*a)) bytes += a->size;
        done(bytes);
    });
}

std::shared_ptr<CatalogueDownload> AssetCatalogue::download(std::vector<std::string> groups) {
    auto op = std::make_shared<CatalogueDownload>();
    op->remaining_ = 1;  // the manifest step
    fetchManifest([this, op, groups = std::move(groups)](bool ok) {
        op->remaining_ = 0;
        auto finishIfDone = [op] {
            if (op->remaining_ == 0 && !op->done_) {
                // Set before onDone runs, so the handler sees a finished download.
                op->done_ = true;
                if (op->onDone) op->onDone(*op);
            }
        };
        if (!ok) {
            op->failed_.push_back("manifest.json");
            return finishIfDone();
        }
        for (const auto& g : groups)
            for (const CatalogueAsset* a : groupAssets(g))
                if (!isCached(*a)) {
                    op->total_ += a->size;
                    ++op->remaining_;
                    impl_->queue.push_back({a, op});
                }
        // Everything was cached already, so no transfer would come back to report the end.
        if (op->remaining_ == 0) return finishIfDone();
        pumpQueue();
    });
    return op;
}

void AssetCatalogue::pumpQueue() {
    // With 4 slots and 10 files, 4 start here and each completion below starts the next, until the
    // queue is empty.
    while (impl_->active < maxParallel_ && !impl_->queue.empty()) {
        Impl::Queued q = impl_->queue.front();
        impl_->queue.pop_front();
        ++impl_->active;
        ensureCached(*q.asset, [this, q](bool ok) {
            --impl_->active;
            auto& op = *q.op;
            if (ok) op.doneBytes_ += q.asset->size;
            else op.failed_.push_back(q.asset->name);
            if (--op.remaining_ == 0 && !op.done_) {
                op.done_ = true;
                if (op.onDone) op.onDone(op);
            }
            pumpQueue();
        });
    }
}

void AssetCatalogue::ensureCached(const CatalogueAsset& asset, std::function<void(bool)> done) {
    std::weak_ptr<int> alive = alive_;
    if (isCached(asset)) {
        http_.defer([alive, done = std::move(done)] {
            if (!alive.expired() && done) done(true);
        });
        return;
    }
    // operator[] creates the entry for the first asker. std::map keeps the reference valid when
    // other files are added.
    auto& fetch = impl_->fetches[asset.file];
    fetch.waiters.push_back(std::move(done));
    if (fetch.request) return;  // already on its way
    std::string file = asset.file;
    std::uint64_t size = asset.size;
    std::string sha = asset.sha256;
    std::string name = asset.name;
    HttpRequest request = HttpRequest::get(baseUrl_ + urlPath(file));
    request.totalTimeoutSec = 300;  // large pictures on a slow link
    fetch.request = http_.send(std::move(request), [this, file, size, sha, name](const HttpResponse& res) {
        bool ok = false;
        if (!res.ok()) {
            Log::warn("catalogue: download of ", name, " failed (", res.error, " status ", res.status, ")");
        } else if (res.body.size() != size || sha256Hex(res.body) != sha) {
            Log::warn("catalogue: ", name, " does not match its manifest entry; not stored");
        } else if (!writeAtomically(cacheDir_ / file, res.body)) {
            Log::warn("catalogue: cannot write ", name, " to the cache");
        } else {
            ++filesFetched_;
            std::error_code ec;
            fs::path p = cacheDir_ / file;
            // The bytes were just checked in memory, so the stored file is recorded as verified
            // and isCached need not hash it.
            impl_->verified[file] = {fs::file_size(p, ec), fs::last_write_time(p, ec)};
            ok = true;
        }
        // Removed from the map before the waiters run: one that asks for the same file again then
        // gets a new entry instead of adding to the list being walked.
        auto node = impl_->fetches.extract(file);
        if (node.empty()) return;
        node.mapped().request.detach();  // finished; nothing to cancel
        for (auto& w : node.mapped().waiters)
            if (w) w(ok);
    });
}

void AssetCatalogue::loadBytes(std::string name, BytesDone done, std::weak_ptr<const void> owner) {
    bool bound = hasOwner(owner);
    auto deliver = [bound, owner, done = std::move(done)](std::optional<std::string> bytes) {
        // A caller that passed no token gets its result regardless. The check comes at delivery,
        // so a file whose owner has gone is still downloaded and cached.
        if (bound && owner.expired()) return;
        if (done) done(std::move(bytes));
    };
    fetchManifest([this, name = std::move(name), deliver](bool ok) {
        const CatalogueAsset* asset = ok ? find(name) : nullptr;
        if (!asset) {
            if (ok) Log::warn("catalogue: no asset named ", name);
            return deliver(std::nullopt);
        }
        fs::path p = cacheDir_ / asset->file;
        ensureCached(*asset, [p, deliver](bool cached) {
            if (!cached) return deliver(std::nullopt);
            // Reads the file back from disk, so fresh and cached assets take the same path; a
            // failed read is delivered as nullopt.
            deliver(readFile(p));
        });
    });
}

void AssetCatalogue::loadImage(std::string name, std::function<void(std::optional<Image>)> done,
                               std::weak_ptr<const void> owner) {
    loadBytes(std::move(name), [done = std::move(done)](std::optional<std::string> bytes) {
        if (!done) return;
        done(bytes ? Image::decode(*bytes) : std::nullopt);
    }, std::move(owner));
}

namespace {

// Every "strip" value of a template text: the frame strips its animators read while built.
void collectStrips(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // A "strip" that is not a string is searched like any other value. Repeated names are
            // kept; loadTemplate drops them.
            if (it.key() == "strip" && it->is_string()) out.push_back(it->get<std::string>());
            else collectStrips(*it, out);
        }
    } else if (j.is_array()) {
        for (const auto& e : j) collectStrips(e, out);
    }
}

}  // namespace

void AssetCatalogue::loadTemplate(std::string name, std::function<void(TemplateBuild)> done,
                                  std::weak_ptr<const void> owner) {
    const bool bound = hasOwner(owner);
    loadBytes(std::move(name), [this, bound, owner, done = std::move(done)](std::optional<std::string> bytes) {
        if (!done) return;
        if (!bytes) return done(TemplateBuild{});
        // The strip descriptions its animators name come into the cache first, so a template
        // whose catalogue group was never downloaded still animates from its strips.
        std::vector<const CatalogueAsset*> missing;
        std::vector<std::string> strips;
        // Parsed without exceptions: malformed text gives a discarded value with no strips, and
        // buildFromText then gets the text as it is.
        collectStrips(nlohmann::json::parse(*bytes, nullptr, false), strips);
        // A strip named walk is looked up as walk.anim. Names without a catalogue entry, already
        // cached or already listed are passed over, so each file is waited for once.
        for (const std::string& strip : strips)
            if (const CatalogueAsset* asset = find(strip + ".anim"); asset && !isCached(*asset) &&
                                                                     std::find(missing.begin(), missing.end(), asset) == missing.end())
                missing.push_back(asset);
        if (missing.empty()) return done(TemplateLoader::buildFromText(*bytes));
        auto text = std::make_shared<std::string>(std::move(*bytes));
        // Shared by the callbacks and starting at the number of missing strips: with 3 it goes 2,
        // 1, 0, and the last callback builds the template.
        auto left = std::make_shared<std::size_t>(missing.size());
        for (const CatalogueAsset* asset : missing)
            ensureCached(*asset, [bound, owner, text, left, done](bool) {
                // A strip that cannot be fetched leaves its animator on the plain fallback.
                if (--*left != 0 || (bound && owner.expired())) return;
                done(TemplateLoader::buildFromText(*text));
            });
    }, owner);
}

} // namespace engine
