#include "storage/Schema.h"

namespace server {

const std::vector<std::string>& schemaMigrations() {
    static const std::vector<std::string> steps = {
        // 1: players, their pending machine state, and the tables the lobby features use.
        R"SQL(
CREATE TABLE players (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  account      TEXT UNIQUE,            -- sign-in id; NULL for games-service-only players
  pwd_hash     TEXT,                   -- salted PBKDF2, never the password
  temp_hash    TEXT,                   -- temporary password of a reset, hashed the same way
  temp_until   INTEGER NOT NULL DEFAULT 0,
  email        TEXT,
  google_id    TEXT UNIQUE,
  google_name  TEXT,
  nick         TEXT UNIQUE,
  login_key    TEXT NOT NULL DEFAULT '',
  spin         INTEGER NOT NULL DEFAULT 0,
  medal        INTEGER NOT NULL DEFAULT 0,
  gift         INTEGER NOT NULL DEFAULT 0,
  ads_count    INTEGER NOT NULL DEFAULT 0,
  ads_day      TEXT NOT NULL DEFAULT '',
  charge_at    INTEGER NOT NULL DEFAULT 0, -- unix seconds of the last free charge
  daily_day    TEXT NOT NULL DEFAULT '',
  spin_free    INTEGER NOT NULL DEFAULT 0,
  spin_free_day TEXT NOT NULL DEFAULT '',
  daily_spin   INTEGER NOT NULL DEFAULT 0,
  send_gcoin   INTEGER NOT NULL DEFAULT 0,
  badge        INTEGER NOT NULL DEFAULT -1,
  wup          TEXT NOT NULL DEFAULT '1;2;3;4;5',
  background   INTEGER NOT NULL DEFAULT 0,
  day_night    INTEGER NOT NULL DEFAULT 0,
  has_picture  INTEGER NOT NULL DEFAULT 0,
  created_at   INTEGER NOT NULL DEFAULT 0
);
-- Ids 1..3 are staff and demo accounts; players get ids from 4 up.
INSERT INTO sqlite_sequence(name, seq) VALUES ('players', 3);

-- What the machine owes a player between a request and its settlement; survives restarts.
CREATE TABLE pending (
  player_id    INTEGER PRIMARY KEY REFERENCES players(id),
  drop_belt    INTEGER NOT NULL DEFAULT -1, -- -1: no drop waiting for its finish
  drop_gift    INTEGER NOT NULL DEFAULT 0,
  drop_spin    INTEGER NOT NULL DEFAULT 0,
  win          INTEGER NOT NULL DEFAULT 0,  -- untaken win (already doubled by the gamble)
  wup_base     INTEGER NOT NULL DEFAULT 0,  -- win brought into the gamble
  wup_count    INTEGER NOT NULL DEFAULT 0,  -- right calls so far
  rich         INTEGER NOT NULL DEFAULT 0   -- a rich card may be requested
);

CREATE TABLE outbox (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id  INTEGER NOT NULL,
  address    TEXT NOT NULL,
  subject    TEXT NOT NULL,
  body       TEXT NOT NULL,
  created_at INTEGER NOT NULL
);

CREATE TABLE achievements (
  player_id INTEGER NOT NULL,
  avkey     TEXT NOT NULL,
  at        INTEGER NOT NULL,
  PRIMARY KEY (player_id, avkey)
);

CREATE TABLE collection (
  player_id INTEGER NOT NULL,
  type      INTEGER NOT NULL,
  number    INTEGER NOT NULL,
  count     INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (player_id, type, number)
);

CREATE TABLE items_owned (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id INTEGER NOT NULL,
  kind      TEXT NOT NULL,           -- fish, bg, prop, badge
  item_key  INTEGER NOT NULL,
  in_use    INTEGER NOT NULL DEFAULT 0,
  layer     INTEGER NOT NULL DEFAULT 0,
  pos_x     REAL NOT NULL DEFAULT 0,
  pos_y     REAL NOT NULL DEFAULT 0,
  level     INTEGER NOT NULL DEFAULT 0,
  expires   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX items_owned_player ON items_owned(player_id, kind);

CREATE TABLE mail (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  to_id     INTEGER NOT NULL,
  from_id   INTEGER NOT NULL,
  body      TEXT NOT NULL,
  read      INTEGER NOT NULL DEFAULT 0,
  at        INTEGER NOT NULL
);
CREATE INDEX mail_to ON mail(to_id);

CREATE TABLE gifts (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  to_id     INTEGER NOT NULL,
  from_id   INTEGER NOT NULL,
  kind      TEXT NOT NULL,           -- gcoin, ccoin, spin, item
  amount    INTEGER NOT NULL,
  taken     INTEGER NOT NULL DEFAULT 0,
  at        INTEGER NOT NULL
);
CREATE INDEX gifts_to ON gifts(to_id, taken);

CREATE TABLE friends (
  player_id INTEGER NOT NULL,
  friend_id INTEGER NOT NULL,
  state     INTEGER NOT NULL,        -- 0 requested, 1 friends
  at        INTEGER NOT NULL,
  PRIMARY KEY (player_id, friend_id)
);

CREATE TABLE missions (
  player_id INTEGER NOT NULL,
  mission   INTEGER NOT NULL,
  progress  INTEGER NOT NULL DEFAULT 0,
  rewarded  INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (player_id, mission)
);

CREATE TABLE giveaway (
  player_id INTEGER NOT NULL,
  prize     INTEGER NOT NULL,
  at        INTEGER NOT NULL
);

-- Games-service stand-in: progress and the two leaderboards, by service identity.
CREATE TABLE gs_progress (
  google_id TEXT NOT NULL,
  achiev    INTEGER NOT NULL,
  value     REAL NOT NULL,
  PRIMARY KEY (google_id, achiev)
);
CREATE TABLE gs_scores (
  board     TEXT NOT NULL,
  google_id TEXT NOT NULL,
  name      TEXT NOT NULL,
  score     INTEGER NOT NULL,
  PRIMARY KEY (board, google_id)
);
)SQL",
        // 2: the economy: when an item was bought and put into the aquarium, a badge still
        // in its pack (its lifetime starts when it is first worn), and suit claims.
        R"SQL(
ALTER TABLE items_owned ADD COLUMN acquired_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items_owned ADD COLUMN placed_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items_owned ADD COLUMN pack INTEGER NOT NULL DEFAULT 0;
CREATE TABLE collect_claims (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id INTEGER NOT NULL,
  type      INTEGER NOT NULL,
  reward    INTEGER NOT NULL,
  at        INTEGER NOT NULL
);
CREATE INDEX collect_claims_player ON collect_claims(player_id);
)SQL",
        // 3: rewarded adverts (one row per advert served; a watched one holds a pending reward
        // until a reward endpoint uses it), the daily spin's day and the advert spins used,
        // and the collected flag of a completed mission.
        R"SQL(
CREATE TABLE ad_views (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  ad_id      TEXT NOT NULL UNIQUE,     -- random id given to the client
  player_id  INTEGER NOT NULL,
  kind       TEXT NOT NULL,            -- reward kind of the slot: coins, spindaily, sendcoin
  served_at  INTEGER NOT NULL,
  state      INTEGER NOT NULL DEFAULT 0, -- 0 served, 1 watched: reward pending, 2 reward used
  signature  TEXT NOT NULL DEFAULT '',   -- the signed confirmation of the watch
  done_at    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ad_views_pending ON ad_views(player_id, kind, state);
ALTER TABLE players ADD COLUMN daily_spin_day TEXT NOT NULL DEFAULT '';
ALTER TABLE players ADD COLUMN spin_ads_used INTEGER NOT NULL DEFAULT 0;
ALTER TABLE achievements ADD COLUMN rewarded INTEGER NOT NULL DEFAULT 0;
)SQL",
        // 4: store purchases: the orders the store stand-in issued (with their signed record, until
        // the client consumes them), and the purchases the web API credited, one per order.
        // Giveaway entries are marked with the draw that used them; each draw keeps its winner.
        R"SQL(
CREATE TABLE store_orders (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id  TEXT NOT NULL UNIQUE,
  token     TEXT NOT NULL UNIQUE,
  player_id INTEGER NOT NULL,
  product   TEXT NOT NULL,
  record    TEXT NOT NULL,
  signature TEXT NOT NULL,
  consumed  INTEGER NOT NULL DEFAULT 0,
  at        INTEGER NOT NULL
);
CREATE INDEX store_orders_player ON store_orders(player_id, consumed);
CREATE TABLE purchases (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id  TEXT NOT NULL UNIQUE,
  player_id INTEGER NOT NULL,
  product   TEXT NOT NULL,
  medals    INTEGER NOT NULL,
  at        INTEGER NOT NULL
);
ALTER TABLE giveaway ADD COLUMN draw_id INTEGER NOT NULL DEFAULT 0;
CREATE INDEX giveaway_open ON giveaway(prize, draw_id, player_id);
CREATE TABLE giveaway_draws (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  prize     INTEGER NOT NULL,
  winner_id INTEGER NOT NULL,
  entries   INTEGER NOT NULL,
  at        INTEGER NOT NULL
);
)SQL",
        // 5: sign-in hardening. One-time grants that let only the signer-in fetch the first
        // login key; failure counters and lock-outs per account (shared by every server
        // process); the address a login key was issued to; the games-service stand-in's
        // identities (each with a secret of its own) and the session tokens it hands out.
        R"SQL(
CREATE TABLE signin_grants (
  token_hash TEXT PRIMARY KEY,         -- SHA-256 of the grant, never the grant itself
  player_id  INTEGER NOT NULL,
  expires    INTEGER NOT NULL
);
CREATE INDEX signin_grants_expires ON signin_grants(expires);
CREATE TABLE signin_failures (
  player_id    INTEGER PRIMARY KEY,
  failures     INTEGER NOT NULL DEFAULT 0,
  locked_until INTEGER NOT NULL DEFAULT 0
);
ALTER TABLE players ADD COLUMN login_addr TEXT NOT NULL DEFAULT '';
CREATE TABLE gs_identities (
  google_id   TEXT PRIMARY KEY,
  name        TEXT NOT NULL UNIQUE,
  secret_hash TEXT NOT NULL
);
CREATE TABLE gs_tokens (
  token_hash TEXT PRIMARY KEY,
  google_id  TEXT NOT NULL,
  expires    INTEGER NOT NULL
);
CREATE INDEX gs_tokens_expires ON gs_tokens(expires);
)SQL",
        // 6: a gift row names what it holds: for an item gift its kind (0 fish, 1 background,
        // 2 prop, 3 badge), its catalogue code and how many; lookups for the friend lists.
        R"SQL(
ALTER TABLE gifts ADD COLUMN item_kind INTEGER NOT NULL DEFAULT 0;
ALTER TABLE gifts ADD COLUMN item_code INTEGER NOT NULL DEFAULT 0;
ALTER TABLE gifts ADD COLUMN item_count INTEGER NOT NULL DEFAULT 1;
CREATE INDEX friends_friend ON friends(friend_id, state);
CREATE INDEX players_gift_rank ON players(gift DESC, id);
)SQL",
        // Each player's last wheel cycles as decided (trimmed to the newest 50 when one is added).
        R"SQL(
CREATE TABLE cycle_history (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id INTEGER NOT NULL,
  at        INTEGER NOT NULL,
  room      INTEGER NOT NULL,
  stake     INTEGER NOT NULL,
  win       INTEGER NOT NULL,
  taken     INTEGER NOT NULL DEFAULT 0,
  detail    TEXT NOT NULL
);
CREATE INDEX cycle_history_player ON cycle_history(player_id, id);
)SQL",
        // 8: several server processes on one database: who holds each open cycle, and who is alive.
        R"SQL(
ALTER TABLE pending ADD COLUMN owner TEXT NOT NULL DEFAULT '';
CREATE TABLE server_processes (
  id         TEXT PRIMARY KEY,          -- a running server process (PlayerStore::owner)
  seen_at    INTEGER NOT NULL,          -- unix seconds of its last heartbeat
  game_hosts TEXT NOT NULL DEFAULT ''   -- its game listeners, "host:port;host:port"
);
)SQL",
    };
    return steps;
}

}  // namespace server
