/*
 * Keeps named text documents in one SQLite table, with one row for each name. The constructor
 * opens the connection, sets it up and creates the table if needed; the other methods all work on
 * that one connection until the destructor closes it. write() adds or replaces rows inside a
 * transaction, readAll() returns the whole table as a map, and clear() empties it. A failed open,
 * prepare or step throws std::runtime_error with SQLite's message.
 */
#include "support/dev_backend_store.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

// Statements have to be finalized on every exit path, exceptions included, because sqlite3_close
// refuses to close a connection that still has some.
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw std::runtime_error(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        fail(db, "state file");
    }
    return Statement(statement);
}

} // namespace

DevStateFile::DevStateFile(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // Copied first, because the text from sqlite3_errmsg belongs to the handle that the next
        // line closes.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open state file " + path + ": " + message);
    }
    // A second process on the same file waits for the other's write instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS documents (name TEXT PRIMARY KEY, body TEXT NOT NULL)");
}

DevStateFile::~DevStateFile()
{
    sqlite3_close(db_);
}

void DevStateFile::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("state file: ") + message);
    }
}

std::map<std::string, std::string> DevStateFile::readAll() const
{
    std::map<std::string, std::string> out;
    Statement select = prepare(db_, "SELECT name, body FROM documents");
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        const auto* body = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
        // The byte count belongs to the text just fetched, so a body holding a NUL character is
        // not cut short.
        const int length = sqlite3_column_bytes(select.get(), 1);
        out[name != nullptr ? name : ""] = std::string(body != nullptr ? body : "", static_cast<std::size_t>(length));
    }
    // The loop also ends on an error; without this check a partial map would pass for the whole
    // table.
    if (step != SQLITE_DONE) {
        fail(db_, "state file");
    }
    return out;
}

void DevStateFile::write(const std::map<std::string, std::string>& documents)
{
    if (documents.empty()) {
        return;
    }
    // Takes the write lock up front, so waiting for another process happens here and not halfway
    // through the rows.
    exec("BEGIN IMMEDIATE");
    try {
        Statement upsert = prepare(db_, "INSERT INTO documents (name, body) VALUES (?1, ?2) "
                                        "ON CONFLICT(name) DO UPDATE SET body = excluded.body");
        for (const auto& [name, body] : documents) {
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(upsert.get());
            sqlite3_bind_text(upsert.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(upsert.get(), 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(upsert.get()) != SQLITE_DONE) {
                fail(db_, "state file");
            }
        }
        exec("COMMIT");
    } catch (...) {
        // Calls SQLite directly instead of exec(), so a failing rollback can't throw and replace
        // the error being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void DevStateFile::clear()
{
    exec("DELETE FROM documents");
}

} // namespace testsupport
