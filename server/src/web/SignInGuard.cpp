/*
 * Slows down repeated sign-in attempts and hands out single-use sign-in grants. Attempts are
 * counted per address in memory, under addressMutex_, and per account in the database, through the
 * store's write queue. beginAttempt counts an attempt before its outcome is known, so a caller
 * must report a good one through succeeded to have it taken back.
 */
#include "web/SignInGuard.h"

#include <algorithm>

#include "crypto/SecretToken.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace server {

namespace {
// Bounds the address table a flood of distinct addresses could grow.
constexpr std::size_t kMaxAddresses = 100000;
}  // namespace

SignInGuard::SignInGuard(PlayerStore& store, Clock clock, Limits limits)
    : store_(store), clock_(std::move(clock)), limits_(limits) {}

std::string SignInGuard::issueGrant(std::int64_t player) {
    const std::string grant = SecretToken::make();
    const std::int64_t now = clock_();
    store_.writes().run([&](Database& db) {
        // Expired grants of all players are cleared on each issue. Only the digest is stored, so
        // the returned string cannot be read back from the table.
        db.prepare("DELETE FROM signin_grants WHERE expires < ?").bind(1, now).exec();
        db.prepare("INSERT INTO signin_grants(token_hash, player_id, expires) VALUES (?,?,?)")
            .bind(1, SecretToken::digest(grant))
            .bind(2, player)
            .bind(3, now + limits_.grantSeconds)
            .exec();
    });
    return grant;
}

bool SignInGuard::consumeGrant(std::int64_t player, const std::string& grant) {
    if (grant.empty() || grant.size() > 128) return false;
    const std::string hash = SecretToken::digest(grant);
    const std::int64_t now = clock_();
    // Checking and spending are one DELETE, so a second use of the same grant finds no row. A
    // wrong player id matches nothing and leaves the grant in place.
    return store_.writes().run([&](Database& db) {
        Statement& s = db.prepare(
            "DELETE FROM signin_grants WHERE token_hash = ? AND player_id = ? AND expires >= ? RETURNING player_id");
        s.bind(1, hash).bind(2, player).bind(3, now);
        bool spent = s.step();
        s.reset();
        return spent;
    });
}

std::int64_t SignInGuard::lockFor(int attempts, int free) const {
    if (attempts <= free) return 0;
    // With free = 5, attempt 6 locks for 1 second, 7 for 2 and 9 for 8, up to maxLockSeconds. The
    // cap of 20 keeps the shift in range however high the count goes.
    const int doublings = std::min(attempts - free - 1, 20);
    return std::min<std::int64_t>(std::int64_t{1} << doublings, limits_.maxLockSeconds);
}

void SignInGuard::forgetQuietAddresses(std::int64_t now) {
    if (addresses_.size() < kMaxAddresses) return;
    std::erase_if(addresses_, [&](const auto& entry) {
        return entry.second.lockedUntil <= now && now - entry.second.lastAt > limits_.addressMemorySeconds;
    });
    // If dropping the quiet entries was not enough, every address not locked right now goes,
    // recent counts included; running locks survive.
    if (addresses_.size() >= kMaxAddresses) std::erase_if(addresses_, [&](const auto& e) { return e.second.lockedUntil <= now; });
}

bool SignInGuard::beginAttempt(std::int64_t player, const std::string& address) {
    const std::int64_t now = clock_();
    {
        std::lock_guard<std::mutex> lock(addressMutex_);
        forgetQuietAddresses(now);
        AddressRecord& a = addresses_[address];
        // A refused attempt is neither counted nor does it lengthen the lock.
        if (a.lockedUntil > now) return false;
        if (a.attempts > 0 && now - a.lastAt > limits_.addressMemorySeconds) a.attempts = 0;
        a.attempts += 1;
        a.lastAt = now;
        // The lock holds for later attempts; the one that sets it still goes on to the account
        // check.
        if (std::int64_t wait = lockFor(a.attempts, limits_.freeAddressAttempts)) a.lockedUntil = now + wait;
    }
    // Unknown accounts run the same statement on a row no account has, so both cost alike.
    return store_.writes().run([&](Database& db) {
        // A first attempt inserts 1, a later one adds 1. While the account is locked the WHERE
        // fails, nothing changes and no row comes back, which is how the refusal shows.
        Statement& s = db.prepare(
            "INSERT INTO signin_failures(player_id, failures, locked_until) VALUES (?, 1, 0) "
            "ON CONFLICT(player_id) DO UPDATE SET failures = signin_failures.failures + 1 "
            "WHERE signin_failures.locked_until <= ? RETURNING failures");
        s.bind(1, player).bind(2, now);
        const bool counted = s.step();
        const int attempts = counted ? static_cast<int>(s.columnInt(0)) : 0;
        s.reset();
        if (!counted) return player == 0;  // the shared row of unknown accounts never locks
        if (std::int64_t wait = player != 0 ? lockFor(attempts, limits_.freeAccountAttempts) : 0)
            db.prepare("UPDATE signin_failures SET locked_until = ? WHERE player_id = ?").bind(1, now + wait).bind(2, player).exec();
        return true;
    });
}

void SignInGuard::succeeded(std::int64_t player, const std::string& address) {
    {
        std::lock_guard<std::mutex> lock(addressMutex_);
        auto it = addresses_.find(address);
        // Takes back just the attempt that succeeded, so signing in to one account does not wipe
        // the count the address ran up on others.
        if (it != addresses_.end() && it->second.attempts > 0) it->second.attempts -= 1;
    }
    store_.writes().run([&](Database& db) {
        db.prepare("UPDATE signin_failures SET failures = 0, locked_until = 0 WHERE player_id = ?").bind(1, player).exec();
    });
}

// Drops address counts and locks only; account locks stay in the database.
void SignInGuard::forgetAddresses() {
    std::lock_guard<std::mutex> lock(addressMutex_);
    addresses_.clear();
}

}  // namespace server
