// The keyring backend of CredentialStore, over libsecret. Every call runs with a watchdog
// that cancels it after a short time, so a locked keyring or a stuck service cannot freeze
// the frame loop.
#include "core/Log.h"
#include "engine/platform/CredentialStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace engine {
namespace {

// Upper limit for each lookup, store and clear; available takes its limit from the caller.
constexpr int kCallTimeoutMs = 2000;

// Built once and kept in a static, so the returned pointer stays valid for the whole run. The
// zeroed attribute entries after the first end the list for libsecret. Items are matched by schema
// name and the "key" attribute, so changing either makes stored credentials unfindable.
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "org.brinewick.Credential";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &s;
}

// Runs `call` with a cancellable that a watchdog cancels after `timeoutMs`.
void withDeadline(int timeoutMs, const std::function<void(GCancellable*)>& call) {
    // The call runs on the caller's thread and the watchdog only waits. The caller is blocked
    // until the call returns, so cancelling works only as far as the call honours the cancellable.
    // The call must not throw: destroying the unjoined thread would end the program.
    GCancellable* cancellable = g_cancellable_new();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        // The predicate covers a call that finishes before the watchdog starts waiting: done is
        // already true, so it returns at once and cancels nothing.
        if (!cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done; }))
            g_cancellable_cancel(cancellable);
    });
    call(cancellable);
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    // Joined before the unref because the watchdog uses the cancellable and this function's locals
    // by reference.
    watchdog.join();
    g_object_unref(cancellable);
}

// Takes ownership of the error and frees it; null means success, so callers pass it
// unconditionally.
void report(GError* error, const char* what) {
    if (!error)
        return;
    // The message names the failure, never the secret.
    Log::warn("credentials: keyring ", what, " failed: ", error->message);
    g_error_free(error);
}

}  // namespace

bool SecretServiceCredentialStore::available(int timeoutMs) {
    // Without a session bus address GLib would try to autolaunch one: do not.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !address[0])
        return false;
    bool owned = false;
    withDeadline(timeoutMs, [&](GCancellable* cancellable) {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
        if (!bus) {
            if (error)
                g_error_free(error);
            return;
        }
        // NameHasOwner asks only whether the service is running now and does not start it. The
        // same limit serves as D-Bus timeout and watchdog delay.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
            timeoutMs, cancellable, &error);
        if (reply) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            owned = has;
            g_variant_unref(reply);
        }
        if (error)
            g_error_free(error);
        // g_bus_get_sync hands out a reference to a shared connection, so this drops only our
        // reference.
        g_object_unref(bus);
    });
    return owned;
}

std::optional<std::string> SecretServiceCredentialStore::get(std::string_view key) {
    std::optional<std::string> out;
    // The C interface needs a terminated string, which a string_view does not promise.
    std::string k(key);
    withDeadline(kCallTimeoutMs, [&](GCancellable* cancellable) {
        GError* error = nullptr;
        // A null result without an error means no such item. The caller gets nullopt for that and
        // for a failure alike; only the failure is logged. The trailing nullptr ends the attribute
        // list.
        gchar* secret = secret_password_lookup_sync(schema(), cancellable, &error, "key", k.c_str(), nullptr);
        report(error, "lookup");
        if (secret) {
            out = std::string(secret);
            secret_password_free(secret);
        }
    });
    return out;
}

bool SecretServiceCredentialStore::set(std::string_view key, std::string_view secret) {
    bool ok = false;
    std::string k(key), s(secret);
    // The label is what a keyring viewer displays; lookups go by the "key" attribute. Storing
    // under an existing key replaces its secret.
    std::string label = "Brinewick " + k;
    withDeadline(kCallTimeoutMs, [&](GCancellable* cancellable) {
        GError* error = nullptr;
        ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(), cancellable,
                                        &error, "key", k.c_str(), nullptr);
        report(error, "store");
    });
    return ok;
}

bool SecretServiceCredentialStore::remove(std::string_view key) {
    bool ok = false;
    std::string k(key);
    withDeadline(kCallTimeoutMs, [&](GCancellable* cancellable) {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), cancellable, &error, "key", k.c_str(), nullptr);
        // Must be read before report, which frees the error.
        ok = error == nullptr;  // clearing nothing is not an error
        report(error, "clear");
    });
    return ok;
}

}  // namespace engine
