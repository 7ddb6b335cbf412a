#include "TestFiles.h"

#include "engine/platform/CredentialStore.h"
#include "engine/platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace engine;

namespace {

unsigned modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

}  // namespace

TEST(SettingsStore, RoundTripsTypedValuesAcrossInstances) {
    testfiles::ScratchDir dir("settings");
    auto folder = dir.path() / "brinewick";
    {
        SettingsStore s(folder);
        EXPECT_EQ(s.getInt("LANGUAGE", -1), -1);
        EXPECT_FLOAT_EQ(s.getFloat("VOLUME", 0.5f), 0.5f);
        EXPECT_EQ(s.getString("UserID"), "");
        EXPECT_TRUE(s.setInt("LANGUAGE", 2));
        EXPECT_TRUE(s.setFloat("VOLUME", 0.25f));
        EXPECT_TRUE(s.setString("UserID", "sailor \xed\x95\x9c"));  // non-ASCII survives
        EXPECT_TRUE(s.setInt("LOGIN", 1));
        EXPECT_TRUE(s.deleteKey("LOGIN"));
    }
    SettingsStore s(folder);  // saved at once: a new store sees everything
    EXPECT_EQ(s.getInt("LANGUAGE", -1), 2);
    EXPECT_FLOAT_EQ(s.getFloat("VOLUME", 0.5f), 0.25f);
    EXPECT_EQ(s.getString("UserID"), "sailor \xed\x95\x9c");
    EXPECT_FALSE(s.hasKey("LOGIN"));
    // A value of another type reads as the default; an integer reads as a real.
    EXPECT_EQ(s.getInt("UserID", 7), 7);
    EXPECT_EQ(s.getString("LANGUAGE", "x"), "x");
    EXPECT_FLOAT_EQ(s.getFloat("LANGUAGE"), 2.0f);
    EXPECT_EQ(modeOf(folder), 0700u);
    // No temporary files are left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder))
        files += e.path().filename() != "settings.json";
    EXPECT_EQ(files, 0);
}

TEST(SettingsStore, DamagedFileGivesDefaultsAndIsKeptAside) {
    const std::string damaged[] = {"{\"VOLUME\": 0.3,", "[1,2,3]", "\x00\xff garbage", ""};
    for (const std::string& bytes : damaged) {
        testfiles::ScratchDir dir("corrupt");
        testfiles::writeFile(dir.path() / "settings.json", bytes);
        SettingsStore s(dir.path());
        EXPECT_TRUE(s.recoveredFromCorruptFile());
        EXPECT_FLOAT_EQ(s.getFloat("VOLUME", 0.5f), 0.5f);
        EXPECT_TRUE(s.setFloat("VOLUME", 0.9f));  // the store keeps working
        std::ifstream aside(dir.path() / "settings.json.corrupt", std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, bytes);
        EXPECT_FLOAT_EQ(SettingsStore(dir.path()).getFloat("VOLUME"), 0.9f);
    }
}

TEST(SettingsStore, OutOfRangeIntegerReadsAsDefault) {
    testfiles::ScratchDir dir("range");
    testfiles::writeFile(dir.path() / "settings.json", R"({"LANGUAGE": 99999999999, "LOGIN": 1})");
    SettingsStore s(dir.path());
    EXPECT_EQ(s.getInt("LANGUAGE", -1), -1);
    EXPECT_EQ(s.getInt("LOGIN"), 1);
}

TEST(FileCredentialStore, KeepsSecretsOwnerOnly) {
    testfiles::ScratchDir dir("cred");
    auto folder = dir.path() / "share/brinewick";
    FileCredentialStore store(folder);
    EXPECT_FALSE(store.get("UserPWD"));
    EXPECT_TRUE(store.remove("UserPWD"));
    ASSERT_TRUE(store.set("UserPWD", "s3cret"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(store.file()), 0600u);
    EXPECT_EQ(FileCredentialStore(folder).get("UserPWD"), "s3cret");

    // A file that was left readable by others is tightened when next used.
    ::chmod(store.file().c_str(), 0644);
    EXPECT_EQ(store.get("UserPWD"), "s3cret");
    EXPECT_EQ(modeOf(store.file()), 0600u);

    EXPECT_TRUE(store.remove("UserPWD"));
    EXPECT_FALSE(store.get("UserPWD"));

    // A damaged credentials file reads as empty, is kept aside and can be written again.
    testfiles::writeFile(store.file(), "{oops");
    EXPECT_FALSE(store.get("UserPWD"));
    EXPECT_TRUE(std::filesystem::exists(folder / "credentials.corrupt"));
    EXPECT_TRUE(store.set("UserPWD", "again"));
    EXPECT_EQ(store.get("UserPWD"), "again");
}

TEST(FileCredentialStore, SealsEachSecretUnderAKeyOfItsOwn) {
    testfiles::ScratchDir dir("sealed");
    auto folder = dir.path() / "share/brinewick";
    auto fileText = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    FileCredentialStore store(folder);
    ASSERT_TRUE(store.set("UserPWD", "hunter2-pass"));
    EXPECT_EQ(fileText(store.file()).find("hunter2-pass"), std::string::npos);
    EXPECT_EQ(modeOf(store.keyFile()), 0600u);
    EXPECT_EQ(FileCredentialStore(folder).get("UserPWD"), "hunter2-pass");

    // A value sealed for one key does not open under another name (a swapped entry).
    auto swapped = nlohmann::json::parse(fileText(store.file()));
    swapped["Other"] = swapped["UserPWD"];
    testfiles::writeFile(store.file(), swapped.dump());
    EXPECT_FALSE(store.get("Other"));

    // A plain value an older version left is still read, and sealed from then on.
    testfiles::writeFile(store.file(), R"({"UserPWD": "legacy-pass"})");
    EXPECT_EQ(store.get("UserPWD"), "legacy-pass");
    EXPECT_EQ(fileText(store.file()).find("legacy-pass"), std::string::npos);
    EXPECT_EQ(store.get("UserPWD"), "legacy-pass");

    // The credentials file copied without its key file shows nothing.
    testfiles::ScratchDir other("sealed-copy");
    std::filesystem::create_directories(other.path());
    std::filesystem::copy_file(store.file(), other.path() / "credentials");
    EXPECT_FALSE(FileCredentialStore(other.path()).get("UserPWD"));
}

TEST(CredentialStore, FileBackendIsChosenWhenAsked) {
    testfiles::ScratchDir dir("choice");
    auto store = makeCredentialStore(CredentialBackend::File, dir.path());
    EXPECT_STREQ(store->backendName(), "file");
}

namespace {

// A protected store whose writes can be made to fail.
class FakeStore : public CredentialStore {
public:
    std::map<std::string, std::string, std::less<>> values;
    bool failWrites = false;
    std::optional<std::string> get(std::string_view k) override {
        auto it = values.find(k);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    bool set(std::string_view k, std::string_view v) override {
        if (failWrites)
            return false;
        values[std::string(k)] = v;
        return true;
    }
    bool remove(std::string_view k) override { return values.erase(std::string(k)), true; }
    const char* backendName() const override { return "fake"; }
};

}  // namespace

TEST(PlainSecretMove, MovesOnceAndNeverLosesThePassword) {
    testfiles::ScratchDir dir("move");
    SettingsStore settings(dir.path() / "cfg");
    FileCredentialStore store(dir.path() / "data");

    settings.setString("UserID", "diver");
    settings.setString("UserPWD", "old-pass");
    EXPECT_TRUE(migratePlainSecret(settings, store, "UserPWD"));
    EXPECT_EQ(store.get("UserPWD"), "old-pass");
    EXPECT_FALSE(settings.hasKey("UserPWD"));
    EXPECT_FALSE(SettingsStore(dir.path() / "cfg").hasKey("UserPWD"));  // gone from the file too
    EXPECT_EQ(settings.getString("UserID"), "diver");
    EXPECT_FALSE(migratePlainSecret(settings, store, "UserPWD"));      // nothing left to move

    // A newer protected password wins over a stale plain one, which is still removed.
    settings.setString("UserPWD", "stale");
    EXPECT_TRUE(migratePlainSecret(settings, store, "UserPWD"));
    EXPECT_EQ(store.get("UserPWD"), "old-pass");
    EXPECT_FALSE(settings.hasKey("UserPWD"));

    // When the protected store refuses the write, the plain copy stays for the next try.
    FakeStore failing;
    failing.failWrites = true;
    settings.setString("UserPWD", "keep-me");
    EXPECT_FALSE(migratePlainSecret(settings, failing, "UserPWD"));
    EXPECT_EQ(settings.getString("UserPWD"), "keep-me");
    failing.failWrites = false;
    EXPECT_TRUE(migratePlainSecret(settings, failing, "UserPWD"));
    EXPECT_EQ(failing.get("UserPWD"), "keep-me");
}
