#pragma once
// Versioned schema: step i brings PRAGMA user_version from i to i + 1. Steps are only ever
// appended, never edited, so existing data folders migrate forward.

#include <string>
#include <vector>

namespace server {

const std::vector<std::string>& schemaMigrations();

}  // namespace server
