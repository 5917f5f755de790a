/*
 * Builds a complete compound file in memory from named streams and returns it with the positions a
 * test needs for patching it. compoundFile sorts streams by size into the mini stream or whole
 * sectors, numbers sectors as it places them, and fills in the directory and FAT sectors last,
 * because their contents depend on those numbers. Options bends the layout, the header and,
 * through a callback, the directory entries. The put functions serve both the writer and tests
 * that damage the finished bytes.
 */
#pragma once

// A small compound-file writer for tests: lays out FAT, directory, MiniFAT,
// mini stream and large streams in that order, and lets a test bend any field
// before or after serialising to build the damaged files the reader must refuse.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace cfbftest {

// These values stand in place of sector numbers. kEnd closes a chain or means there is no start
// sector, kFree marks an unused slot or an absent directory link, and the other two mark sectors
// that hold the FAT and the DIFAT themselves.
inline constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
inline constexpr std::uint32_t kFree = 0xFFFFFFFFu;
inline constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
inline constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;

// One directory entry before it becomes 128 bytes. The left, right and child links are indexes
// into the entry list, while start is a sector number, or a mini sector number for a stream below
// the cutoff.
struct Entry {
    QString name;
    std::uint8_t type = 2;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = kFree;
    std::uint32_t right = kFree;
    std::uint32_t child = kFree;
    std::uint32_t start = kEnd;
    std::uint64_t size = 0;
    int nameLength = -1;  // bytes with terminator; -1 computes it
};

struct Options {
    int sectorShift = 9;
    std::uint16_t byteOrder = 0xFFFE;
    std::uint16_t miniShift = 6;
    std::uint32_t cutoffField = 4096;  // as written; 0 is read as 4096
    bool difatInSector = false;        // FAT sector numbers in a DIFAT sector instead of the header
    bool difatGap = false;             // a FREESECT between FAT sectors in the header's DIFAT
    // A lower bound; the count grows until the table covers the whole file.
    int minFatSectors = 1;
    // Gets the root at index 0 and stream i at i + 1, with all starts already set. Edits change
    // only the directory bytes, not where the data lies.
    std::function<void(std::vector<Entry>&)> editEntries;
};

struct Built {
    QByteArray bytes;
    int sectorSize = 512;
    std::vector<std::uint32_t> fatSectors;
    std::uint32_t directoryStart = kEnd;
    // Stays kEnd unless the FAT list was put in its own sector.
    std::uint32_t difatSector = kEnd;
    // Taken before editEntries runs, so edited starts do not show here. An empty stream has kEnd.
    std::vector<std::uint32_t> streamStarts;  // per stream, in the FAT or the mini stream

    // Offset of FAT entry n (FAT sectors are laid out contiguously from sector 0).
    qsizetype fatEntryOffset(std::uint32_t n) const
    {
        const auto perSector = static_cast<std::uint32_t>(sectorSize / 4);
        // The added 1 skips the header, which fills one whole sector. With 512-byte sectors, entry
        // 130 is slot 2 of FAT sector 1: (1 + 1) * 512 + 2 * 4 = 1032. An n beyond the FAT makes
        // at() throw.
        return (qsizetype(fatSectors.at(n / perSector)) + 1) * sectorSize + qsizetype(n % perSector) * 4;
    }
};

// Overwrites bytes in place, low byte first; the array must already reach past the last byte
// written. The same holds for the wider versions.
inline void putU16(QByteArray& bytes, qsizetype at, std::uint16_t v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
}

inline void putU32(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    }
}

inline void putU64(QByteArray& bytes, qsizetype at, std::uint64_t v)
{
    // Writing the low half first keeps all eight bytes in little-endian order.
    putU32(bytes, at, std::uint32_t(v));
    putU32(bytes, at + 4, std::uint32_t(v >> 32));
}

inline QByteArray entryBytes(const Entry& entry)
{
    QByteArray bytes(128, '\0');
    // Stops at 31 units so that the zero fill always leaves a terminator in the 64-byte name
    // field.
    const auto units = qMin<qsizetype>(entry.name.size(), 31);
    for (qsizetype i = 0; i < units; ++i) {
        putU16(bytes, 2 * i, entry.name.at(i).unicode());
    }
    // The computed length counts bytes and includes the terminator: "abc" gives (3 + 1) * 2 = 8,
    // an empty name 0. A length set by the test is written as it is, even if it contradicts the
    // name.
    const int length = entry.nameLength >= 0 ? entry.nameLength : (entry.name.isEmpty() ? 0 : int(units + 1) * 2);
    putU16(bytes, 64, std::uint16_t(length));
    bytes[66] = char(entry.type);
    bytes[67] = 1;
    putU32(bytes, 68, entry.left);
    putU32(bytes, 72, entry.right);
    putU32(bytes, 76, entry.child);
    putU32(bytes, 116, entry.start);
    putU64(bytes, 120, entry.size);
    return bytes;
}

// Streams directly under the root, each the right sibling of the one before.
inline Built compoundFile(const std::vector<std::pair<QString, QByteArray>>& streams, const Options& options = {})
{
    Built built;
    const int sectorSize = 1 << options.sectorShift;
    built.sectorSize = sectorSize;
    // The layout uses the effective cutoff, while the header later gets the raw field.
    const std::uint32_t cutoff = options.cutoffField == 0 ? 4096 : options.cutoffField;
    const int miniSize = 1 << options.miniShift;
    // Rounds up: with 512-byte sectors, 513 bytes need 2 sectors and 0 bytes need none.
    const auto sectorsFor = [&](qsizetype bytes) { return std::uint32_t((bytes + sectorSize - 1) / sectorSize); };

    // The mini stream container and the MiniFAT.
    QByteArray container;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::vector<std::uint32_t>> bigChains;
    std::vector<Entry> entries(1 + streams.size());
    entries[0].name = QStringLiteral("Root Entry");
    entries[0].type = 5;
    entries[0].child = streams.empty() ? kFree : 1;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        auto& entry = entries[i + 1];
        entry.name = streams[i].first;
        entry.size = std::uint64_t(streams[i].second.size());
        entry.right = i + 1 < streams.size() ? std::uint32_t(i + 2) : kFree;
        // Empty streams go neither here nor into full sectors, so their start stays kEnd.
        if (streams[i].second.size() < qsizetype(cutoff) && !streams[i].second.isEmpty()) {
            // The division is exact because each stream is padded to whole mini sectors. After a
            // 64-byte stream, a 100-byte one starts at mini sector 1 and takes two, adding the
            // MiniFAT values 2 and kEnd.
            const auto first = std::uint32_t(container.size() / miniSize);
            const auto count = std::uint32_t((streams[i].second.size() + miniSize - 1) / miniSize);
            for (std::uint32_t k = 0; k < count; ++k) {
                miniFat.push_back(k + 1 < count ? first + k + 1 : kEnd);
            }
            QByteArray padded = streams[i].second;
            padded.append(QByteArray(qsizetype(count) * miniSize - padded.size(), '\0'));
            container.append(padded);
            entry.start = first;
        }
    }
    const auto directorySectors = std::max<std::uint32_t>(1, sectorsFor(qsizetype(entries.size()) * 128));
    const auto miniFatSectors = sectorsFor(qsizetype(miniFat.size()) * 4);
    const auto containerSectors = sectorsFor(container.size());
    std::uint32_t payload = directorySectors + miniFatSectors + containerSectors;
    for (const auto& stream : streams) {
        if (stream.second.size() >= qsizetype(cutoff)) {
            payload += sectorsFor(stream.second.size());
        }
    }
    const std::uint32_t perSector = std::uint32_t(sectorSize / 4);
    const std::uint32_t difatSectors = options.difatInSector ? 1 : 0;
    std::uint32_t fatCount = std::uint32_t(options.minFatSectors);
    // The FAT also has to describe its own sectors, so each added one raises the need as well. For
    // one stream of 70000 bytes the payload is 138 sectors: 128 entries are fewer than 139, but
    // 256 cover 140.
    while (fatCount * perSector < fatCount + payload + difatSectors) {
        ++fatCount;
    }

    std::vector<std::uint32_t> fat(std::size_t(fatCount) * perSector, kFree);
    // Empty placeholders for the FAT sectors make an index in this list equal to the sector
    // number. The variable next must stay equal to the list's size for that to hold.
    std::vector<QByteArray> sectors(fatCount);
    std::uint32_t next = fatCount;
    // Puts the data in consecutive sectors, chains them in the FAT and returns the first one, or
    // kEnd if there is nothing to place. The last sector is filled up with zeros.
    const auto place = [&](const QByteArray& data, std::uint32_t count) {
        const std::uint32_t first = next;
        for (std::uint32_t k = 0; k < count; ++k) {
            fat[first + k] = k + 1 < count ? first + k + 1 : kEnd;
            QByteArray sector = data.mid(qsizetype(k) * sectorSize, sectorSize);
            sector.append(QByteArray(sectorSize - sector.size(), '\0'));
            sectors.push_back(sector);
        }
        next += count;
        return count == 0 ? kEnd : first;
    };
    for (std::uint32_t k = 0; k < fatCount; ++k) {
        fat[k] = kFatSect;
        built.fatSectors.push_back(k);
    }

    // The directory is written last (its entries need the starts); reserve its place.
    const std::uint32_t directoryStart = next;
    place(QByteArray(qsizetype(directorySectors) * sectorSize, '\0'), directorySectors);
    QByteArray miniFatBytes;
    for (const auto v : miniFat) {
        QByteArray four(4, '\0');
        putU32(four, 0, v);
        miniFatBytes.append(four);
    }
    // Unused slots must read as free; the zero padding in place would turn them into links to mini
    // sector 0.
    while (miniFatBytes.size() % sectorSize != 0) {
        QByteArray four(4, '\0');
        putU32(four, 0, kFree);
        miniFatBytes.append(four);
    }
    const std::uint32_t miniFatStart = place(miniFatBytes, miniFatSectors);
    // The root entry's start and size describe the mini stream container.
    entries[0].start = place(container, containerSectors);
    entries[0].size = std::uint64_t(container.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].second.size() >= qsizetype(cutoff)) {
            entries[i + 1].start = place(streams[i].second, sectorsFor(streams[i].second.size()));
        }
        built.streamStarts.push_back(entries[i + 1].start);
    }
    if (options.difatInSector) {
        built.difatSector = next;
        fat[next] = kDifSect;
        QByteArray sector(sectorSize, '\0');
        for (std::uint32_t k = 0; k < perSector; ++k) {
            putU32(sector, qsizetype(k) * 4, k < fatCount ? k : kFree);
        }
        // The last slot is not a FAT sector number but the link to the next DIFAT sector, and only
        // one is written.
        putU32(sector, sectorSize - 4, kEnd);
        sectors.push_back(sector);
        ++next;
    }
    // Has to run after all starts are set and before the entries are serialised. The number of
    // directory sectors is already fixed, so entries added beyond that room would be cut off.
    if (options.editEntries) {
        options.editEntries(entries);
    }
    QByteArray directory;
    for (const auto& entry : entries) {
        directory.append(entryBytes(entry));
    }
    for (std::uint32_t k = 0; k < directorySectors; ++k) {
        QByteArray sector = directory.mid(qsizetype(k) * sectorSize, sectorSize);
        sector.append(QByteArray(sectorSize - sector.size(), '\0'));
        sectors[directoryStart + k] = sector;
    }
    // The FAT is serialised only now, since every placement above still changed it.
    for (std::uint32_t k = 0; k < fatCount; ++k) {
        QByteArray sector(sectorSize, '\0');
        for (std::uint32_t j = 0; j < perSector; ++j) {
            putU32(sector, qsizetype(j) * 4, fat[k * perSector + j]);
        }
        sectors[k] = sector;
    }
    built.directoryStart = directoryStart;

    QByteArray header(512, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) {
        header[i] = char(signature[i]);
    }
    putU16(header, 24, 0x3E);
    // Major version 4 goes with 4096-byte sectors, version 3 with 512-byte ones.
    putU16(header, 26, options.sectorShift == 12 ? 4 : 3);
    putU16(header, 28, options.byteOrder);
    putU16(header, 30, std::uint16_t(options.sectorShift));
    putU16(header, 32, options.miniShift);
    putU32(header, 44, fatCount);
    putU32(header, 48, directoryStart);
    putU32(header, 56, options.cutoffField);
    putU32(header, 60, miniFat.empty() ? kEnd : miniFatStart);
    putU32(header, 64, miniFatSectors);
    putU32(header, 68, options.difatInSector ? built.difatSector : kEnd);
    putU32(header, 72, difatSectors);
    std::vector<std::uint32_t> difat;
    if (!options.difatInSector) {
        for (std::uint32_t k = 0; k < fatCount; ++k) {
            // The gap comes before the second FAT sector, so it appears only when the file has at
            // least two.
            if (options.difatGap && k == 1) {
                difat.push_back(kFree);
            }
            difat.push_back(k);
        }
    }
    for (int i = 0; i < 109; ++i) {
        putU32(header, 76 + 4 * i, std::size_t(i) < difat.size() ? difat[std::size_t(i)] : kFree);
    }
    // Pads the header to a whole sector, so that sector n starts at (n + 1) * sectorSize for this
    // size too.
    if (options.sectorShift == 12) {
        header.append(QByteArray(4096 - 512, '\0'));
    }
    built.bytes = header;
    for (const auto& sector : sectors) {
        built.bytes.append(sector);
    }
    return built;
}

} // namespace cfbftest
