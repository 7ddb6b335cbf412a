#pragma once
// The one storage interface of the server: a connection (`Database`) hands out prepared
// statements (`Statement`) cached by SQL text. Two implementations: SQLite (the embedded
// default, one process per file) and PostgreSQL (several processes on several hosts).
//
// SQL is written once, in the dialect both understand: `?` or `?N` placeholders,
// `RETURNING`, `ON CONFLICT`, `INSERT OR IGNORE`, `... FOR UPDATE` on a row read that a
// change depends on (SQLite, with its single writer, drops the clause). The PostgreSQL
// connection translates the few words that differ. Every value reaches SQL through a bound
// parameter; nothing is spliced into SQL text.

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        Constraint,  // a UNIQUE, NOT NULL, CHECK or foreign key rule refused the change
        Retry,       // a deadlock, serialisation conflict or lock wait time-out: run it again
    };
    explicit DbError(const std::string& what, Kind kind = Kind::Other) : std::runtime_error(what), kind_(kind) {}
    bool constraint() const { return kind_ == Kind::Constraint; }
    bool retryable() const { return kind_ == Kind::Retry; }

private:
    Kind kind_;
};

// One prepared statement, reset and re-bound on every use.
class Statement {
public:
    virtual ~Statement() = default;

    Statement& bind(int index, std::int64_t value) {
        bindInt64(index, value);
        return *this;
    }
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view value) {
        bindText(index, value);
        return *this;
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bindBlob(int index, const void* data, std::size_t size) {
        bindBytes(index, data, size);
        return *this;
    }
    Statement& bindNull(int index) {
        bindNothing(index);
        return *this;
    }
    Statement& bindReal(int index, double value) {
        bindDouble(index, value);
        return *this;
    }

    // Runs to the next row; false when done.
    virtual bool step() = 0;
    // Runs a statement that returns no rows. Inside a transaction with pipelined writes (see
    // Database::pipelineWrites) it may be sent without waiting for its answer.
    void exec() {
        execute();
        reset();
    }

    virtual std::int64_t columnInt(int column) const = 0;
    virtual double columnReal(int column) const = 0;
    virtual std::string columnText(int column) const = 0;
    virtual std::vector<unsigned char> columnBlob(int column) const = 0;
    virtual bool columnIsNull(int column) const = 0;
    virtual int columnCount() const = 0;

    // Ends the current run and clears the bindings.
    virtual void reset() = 0;

protected:
    virtual void execute() {
        while (step()) {
        }
    }
    virtual void bindInt64(int index, std::int64_t value) = 0;
    virtual void bindText(int index, std::string_view value) = 0;
    virtual void bindBytes(int index, const void* data, std::size_t size) = 0;
    virtual void bindNothing(int index) = 0;
    virtual void bindDouble(int index, double value) = 0;
};

class Database {
public:
    enum class Backend { SQLite, PostgreSQL };

    virtual ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens a connection to `location` and brings the schema up to date: a libpq URI
    // ("postgresql://..." or "postgres://...") or the path of a SQLite file.
    // writeLock (SQLite only): shared by every connection of the process to one file, so
    // writers queue on it instead of sleeping in SQLite's busy handler; may be null.
    static std::unique_ptr<Database> open(const std::string& location, std::mutex* writeLock = nullptr);
    static bool isPostgresLocation(std::string_view location);

    // A cached statement for this SQL text, already reset and with bindings cleared.
    virtual Statement& prepare(const std::string& sql) = 0;
    // Runs statements without parameters, separated by semicolons.
    virtual void execScript(const std::string& sql) = 0;

    // Id given to the row of the last INSERT into a table with an AUTOINCREMENT key.
    virtual std::int64_t lastInsertId() = 0;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    virtual int changes() = 0;
    // True between BEGIN and COMMIT/ROLLBACK (also when an error ended it on the server's side
    // without our ROLLBACK: false then on SQLite, which rolled back by itself).
    virtual bool inTransaction() const = 0;
    virtual Backend backend() const = 0;
    // PostgreSQL: inside the transactions begun from now on, BEGIN and the statements run by
    // exec() go out without waiting for their answers, and travel with the next statement
    // whose rows are read, changes(), flush() or COMMIT: one round trip for all of them. An
    // error of such a statement surfaces there and fails the transaction. SQLite ignores it.
    virtual void pipelineWrites(bool) {}
    // Waits for the statements sent without waiting and throws the error of a failed one.
    virtual void flush() {}
    // Session settings (SET ...), given again to a connection made anew after a lost one.
    virtual void setSession(const std::string& sql) { execScript(sql); }

    // BEGIN ... COMMIT; rolled back when destroyed without commit(). On SQLite it holds the
    // write lock for its whole length (BEGIN IMMEDIATE).
    class Transaction {
    public:
        explicit Transaction(Database& db) : db_(db) { db_.begin(); }
        ~Transaction() {
            if (!done_) db_.rollbackQuietly();
        }
        void commit() {
            db_.commit();
            done_ = true;
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Database& db_;
        bool done_ = false;
    };

protected:
    Database() = default;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollbackQuietly() noexcept = 0;
};

}  // namespace server
