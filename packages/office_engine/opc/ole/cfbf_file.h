/*
 * Declares the parsed form of a compound file: header, sector tables and a flat list of directory
 * entries that refer to each other by index. An object comes from open or fromBytes with its
 * tables already filled, and its public methods are const. Entries carry only a start sector and a
 * size; readEntry fetches the content on demand from the source, which the object keeps alive.
 */
#pragma once

#include "office_engine/io/byte_source.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace office_engine {

// A malformed compound file. Not a format failure of the client: callers that
// show only those treat it as an unknown failure.
class CfbfException : public std::runtime_error {
public:
    explicit CfbfException(const std::string& message)
        : std::runtime_error("CfbfException: " + message), message_(message)
    {
    }
    // The text without the "CfbfException: " prefix that what() carries.
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// End marker of a sector chain.
inline constexpr std::uint32_t ENDOFCHAIN = 0xFFFFFFFEu;
inline constexpr std::uint32_t FREESECT = 0xFFFFFFFFu;
// Has the same value as FREESECT but is used for directory indexes, where it means no entry.
inline constexpr std::uint32_t NOSTREAM = 0xFFFFFFFFu;

enum class CfbfObjectType { empty, storage, stream, root };

QString toString(CfbfObjectType type);

struct CfbfHeader {
    std::uint32_t sectorShift = 0;
    std::uint32_t miniSectorShift = 0;
    std::uint32_t fatSectorCount = 0;
    std::uint32_t firstDirectorySector = 0;
    std::uint32_t miniStreamCutoff = 0;
    std::uint32_t firstMiniFatSector = 0;
    std::uint32_t miniFatSectorCount = 0;
    std::uint32_t firstDifatSector = 0;
    // Numbers of the FAT's own sectors, free slots included; parse stores only the 109 held in the
    // header.
    std::vector<std::uint32_t> difat;

    std::uint64_t sectorSize() const { return std::uint64_t{1} << sectorShift; }
    // Shifting a 64-bit value by 64 or more is undefined in C++, so such shifts give 0.
    std::uint64_t miniSectorSize() const { return miniSectorShift >= 64 ? 0 : std::uint64_t{1} << miniSectorShift; }

    static CfbfHeader parse(const ByteSource& source);
};

struct CfbfDirectoryEntry {
    QString name;
    CfbfObjectType type = CfbfObjectType::empty;
    // Siblings and child are positions in CfbfFile::entries().
    std::uint32_t leftSibling = NOSTREAM;
    std::uint32_t rightSibling = NOSTREAM;
    std::uint32_t child = NOSTREAM;
    std::uint32_t startSector = ENDOFCHAIN;
    // Negative when the stored 64-bit value is 2^63 or more; readEntry then throws.
    std::int64_t size = 0;

    friend bool operator==(const CfbfDirectoryEntry&, const CfbfDirectoryEntry&) = default;
};

// Read-only view of a compound file (OLE structured storage) held in memory.
class CfbfFile {
public:
    // Compares only the eight signature bytes, so true does not mean that open will succeed.
    static bool isCfbf(QByteArrayView bytes);
    static CfbfFile fromBytes(const QByteArray& bytes);
    static CfbfFile open(std::shared_ptr<const ByteSource> source);

    const CfbfHeader& header() const { return header_; }
    const std::vector<std::uint32_t>& fat() const { return fat_; }
    const std::vector<std::uint32_t>& miniFat() const { return miniFat_; }
    const std::vector<CfbfDirectoryEntry>& entries() const { return entries_; }

    const CfbfDirectoryEntry& root() const;
    // The direct members of a storage, right subtree before left, each index
    // at most once so that a cyclic sibling tree still ends.
    std::vector<CfbfDirectoryEntry> childrenOf(const CfbfDirectoryEntry& entry) const;
    QByteArray readEntry(const CfbfDirectoryEntry& entry) const;

private:
    CfbfFile() = default;

    QByteArrayView sector(std::uint32_t number) const;
    void _readFat();
    std::vector<std::uint32_t> _followChain(const std::vector<std::uint32_t>& table, std::uint32_t start) const;
    void _readDirectory();
    static CfbfDirectoryEntry _parseDirectoryEntry(QByteArrayView bytes);
    void _readMiniFat();
    QByteArray _readFatStream(std::uint32_t start, std::int64_t size) const;
    QByteArray _readMiniStream(const CfbfDirectoryEntry& entry) const;
    QByteArray allocate(std::int64_t size) const;

    // Shared, so copies of the file read from the same source.
    std::shared_ptr<const ByteSource> source_;
    CfbfHeader header_;
    // fat_[n] is the sector that follows sector n; miniFat_ does the same for mini sectors.
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<CfbfDirectoryEntry> entries_;
};

} // namespace office_engine
