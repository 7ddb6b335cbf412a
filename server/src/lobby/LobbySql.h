#pragma once
// Small helpers the lobby features share for their own queries.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "storage/Database.h"

namespace server {

// The first column of the first row of `sql` with `args` bound in order; nullopt without a row.
template <class... Args>
std::optional<std::int64_t> firstInt(Database& db, const char* sql, const Args&... args) {
    Statement& s = db.prepare(sql);
    int index = 0;
    (s.bind(++index, args), ...);
    std::optional<std::int64_t> out;
    if (s.step()) out = s.columnInt(0);
    s.reset();
    return out;
}

// "YYYY-MM-DD HH:MM" (UTC) of unix seconds: the date the lobby lists show as it is.
inline std::string dateText(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[24];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

// What every list tells about a player p: id, nickname, sign-in kind ("logintype"/"ltype":
// 1 games service, 0 id and password) and the badge worn.
inline constexpr const char* kPlayerCardColumns = "p.id, COALESCE(p.nick,''), CASE WHEN p.google_id IS NULL THEN 0 ELSE 1 END, p.badge";

}  // namespace server
