#pragma once

// The development backend's file: one JSON document per piece of state,
// rows of an embedded SQLite database, so a restart finds what was entered.

#include <map>
#include <optional>
#include <string>

struct sqlite3;

namespace testsupport {

class DevStateFile {
public:
    // Opens (or creates) the database at path; throws std::runtime_error.
    explicit DevStateFile(const std::string& path);
    ~DevStateFile();
    DevStateFile(const DevStateFile&) = delete;
    DevStateFile& operator=(const DevStateFile&) = delete;

    // Every stored document by name.
    std::map<std::string, std::string> readAll() const;
    // Writes these documents in one transaction: all of them or none.
    void write(const std::map<std::string, std::string>& documents);
    // Forgets every document (the next start begins from the demo data).
    void clear();

private:
    void exec(const char* sql);

    sqlite3* db_ = nullptr;
};

} // namespace testsupport
