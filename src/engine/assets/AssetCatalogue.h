#pragma once
// The remote asset catalogue: named assets in groups, fetched over HTTP and kept in a local
// cache that survives restarts.
//
// Server layout, under the base URL (which ends with '/'):
//   manifest.json = {"version":1,"groups":[{"name":"table","assets":[
//       {"name":"CycleOption","file":"table/CycleOption.txt","size":123,"sha256":"<hex>"}]}]}
//   <file>         the asset bytes
// Asset names are unique across groups. An entry whose name or file could leave the cache
// folder (absolute, "..", backslash, NUL, empty) is refused and logged; the rest is used.
//
// Cache: <cacheDir>/<file>, trusted only when its size and SHA-256 match the manifest; a
// mismatching file is fetched again. Downloads are written to a temporary file, checked
// against size and SHA-256, then renamed into place, so a broken transfer never leaves a
// corrupt cache entry.
//
// Every completion runs on the main thread inside HttpClient::step(), never synchronously
// inside the call that started it. Completions of a load bound to a lifetime token are
// dropped once the token has expired.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class HttpClient;
struct Image;
struct TemplateBuild;

struct CatalogueAsset {
    std::string name;
    std::string group;
    std::string file;        // relative path under the base URL and the cache folder
    std::uint64_t size = 0;
    std::string sha256;      // lower-case hex
};

// Progress of a group download. Shared by the catalogue and whoever watches it.
class CatalogueDownload {
public:
    // 0..1 by bytes of files in place. Exactly 1 only when the download has finished and
    // every file succeeded; a failed download ends (isDone) below 1, so check succeeded().
    double progress() const;
    bool isDone() const { return done_; }
    bool succeeded() const { return done_ && failed_.empty(); }
    const std::vector<std::string>& failedAssets() const { return failed_; }
    std::uint64_t bytesTotal() const { return total_; }
    std::uint64_t bytesDone() const { return doneBytes_; }  // bytes of files stored so far

    // Runs once when every asset has been fetched or has failed (main thread).
    std::function<void(const CatalogueDownload&)> onDone;

private:
    friend class AssetCatalogue;
    std::uint64_t total_ = 0;
    std::uint64_t doneBytes_ = 0;
    std::size_t remaining_ = 0;
    bool done_ = false;
    std::vector<std::string> failed_;
};

class AssetCatalogue {
public:
    // `baseUrl` e.g. "http://127.0.0.1:9090/catalogue/" (a missing trailing '/' is added).
    AssetCatalogue(HttpClient& http, std::string baseUrl, std::filesystem::path cacheDir = defaultCacheDir());
    ~AssetCatalogue();
    AssetCatalogue(const AssetCatalogue&) = delete;
    AssetCatalogue& operator=(const AssetCatalogue&) = delete;

    // $XDG_CACHE_HOME/brinewick/catalogue, else ~/.cache/brinewick/catalogue.
    static std::filesystem::path defaultCacheDir();

    // Takes effect for the next manifest fetch; set it before the first load.
    void setBaseUrl(std::string baseUrl);
    const std::string& baseUrl() const { return baseUrl_; }
    const std::filesystem::path& cacheDir() const { return cacheDir_; }
    // Parallel transfers during a group download (default 4).
    void setMaxParallel(std::size_t n) { maxParallel_ = n ? n : 1; }

    // Fetches manifest.json once; later calls complete with the stored result (a failed
    // fetch is retried by the next call).
    void fetchManifest(std::function<void(bool ok)> done);
    bool hasManifest() const { return manifestLoaded_; }
    const CatalogueAsset* find(std::string_view name) const;
    std::vector<const CatalogueAsset*> groupAssets(std::string_view group) const;

    // Bytes still to download for `groups` (unknown group names count 0); nullopt when the
    // manifest cannot be fetched.
    void downloadSize(std::vector<std::string> groups, std::function<void(std::optional<std::uint64_t>)> done);

    // Downloads whatever `groups` still need. The returned object reports progress each
    // frame; it stays valid after the catalogue has finished with it.
    std::shared_ptr<CatalogueDownload> download(std::vector<std::string> groups);

    // Named loads: download on demand when not cached. nullopt / null root = failed load
    // (unknown name, transfer failure, check failure, undecodable content).
    using BytesDone = std::function<void(std::optional<std::string>)>;
    void loadBytes(std::string name, BytesDone done, std::weak_ptr<const void> owner = {});
    void loadText(std::string name, BytesDone done, std::weak_ptr<const void> owner = {}) {
        loadBytes(std::move(name), std::move(done), std::move(owner));
    }
    void loadImage(std::string name, std::function<void(std::optional<Image>)> done, std::weak_ptr<const void> owner = {});
    void loadTemplate(std::string name, std::function<void(TemplateBuild)> done, std::weak_ptr<const void> owner = {});

    // Whether `asset` is in the cache with the right size and hash.
    bool isCached(const CatalogueAsset& asset) const;
    // Number of asset files fetched from the server by this object (for tests and logs).
    std::size_t filesFetched() const { return filesFetched_; }

    // Checks a manifest entry's name and file for use as cache paths.
    static bool isSafeAssetName(std::string_view name);

    struct Impl;

private:
    // Makes sure `asset` is in the cache; `done(ok)` runs from a later step.
    void ensureCached(const CatalogueAsset& asset, std::function<void(bool)> done);
    // Starts queued group-download files while transfer slots are free.
    void pumpQueue();

    HttpClient& http_;
    std::string baseUrl_;
    std::filesystem::path cacheDir_;
    std::size_t maxParallel_ = 4;
    bool manifestLoaded_ = false;
    std::size_t filesFetched_ = 0;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<int> alive_;
};

} // namespace engine
