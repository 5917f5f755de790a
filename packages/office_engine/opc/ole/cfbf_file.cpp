/*
 * Reads an OLE compound file: open parses the header, then builds the FAT, the directory and the
 * mini FAT, and later calls only read these tables. A table maps each sector number to the next
 * one in its chain, so a stream is collected by following the links from its start sector. Large
 * streams come straight from the file's sectors; small ones are cut from a container stream that
 * belongs to the root entry. The input is not taken at its word: chains are checked for cycles and
 * for numbers outside the table, and sizes against the file's length before memory is reserved.
 */
#include "office_engine/opc/ole/cfbf_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace office_engine {

namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::int64_t kHeaderSize = 512;
constexpr std::int64_t kEntrySize = 128;

std::string hex(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

// Throws ByteRangeError when the view holds fewer than count * 4 bytes.
std::vector<std::uint32_t> readU32s(QByteArrayView bytes, std::uint64_t count)
{
    auto cursor = ByteCursor::view(bytes);
    std::vector<std::uint32_t> values;
    values.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        values.push_back(cursor.u32le());
    }
    return values;
}

} // namespace

QString toString(CfbfObjectType type)
{
    switch (type) {
    case CfbfObjectType::empty: return QStringLiteral("CfbfObjectType.empty");
    case CfbfObjectType::storage: return QStringLiteral("CfbfObjectType.storage");
    case CfbfObjectType::stream: return QStringLiteral("CfbfObjectType.stream");
    case CfbfObjectType::root: return QStringLiteral("CfbfObjectType.root");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// The fields are read in file order, so those that are not kept must still be consumed to leave
// the cursor on the next one.
CfbfHeader CfbfHeader::parse(const ByteSource& source)
{
    // Checked here so that a short file fails as a malformed container and not as a ByteRangeError
    // from view.
    if (source.size() < kHeaderSize) {
        throw CfbfException("CFBF header is shorter than 512 bytes");
    }
    auto cursor = ByteCursor::view(source.view(0, kHeaderSize));
    for (unsigned char expected : kSignature) {
        if (cursor.u8() != expected) {
            throw CfbfException("Invalid CFBF signature");
        }
    }
    cursor.skip(16); // class id
    cursor.u16le();  // minor version
    cursor.u16le();  // major version
    const auto byteOrder = cursor.u16le();
    if (byteOrder != 0xFFFE) {
        throw CfbfException("Unsupported CFBF byte order 0x" + hex(byteOrder));
    }
    CfbfHeader header;
    header.sectorShift = cursor.u16le();
    // Only 512-byte (shift 9) and 4096-byte (shift 12) sectors pass. Later code relies on this: a
    // sector holds a whole number of table values and of directory entries.
    if (header.sectorShift != 9 && header.sectorShift != 12) {
        throw CfbfException("Unsupported sector shift " + std::to_string(header.sectorShift));
    }
    header.miniSectorShift = cursor.u16le();
    cursor.skip(6);
    cursor.u32le(); // directory sector count
    header.fatSectorCount = cursor.u32le();
    header.firstDirectorySector = cursor.u32le();
    cursor.u32le(); // transaction signature
    header.miniStreamCutoff = cursor.u32le();
    // A cutoff of 0 would send every stream to the FAT, so it is replaced by 4096.
    if (header.miniStreamCutoff == 0) {
        header.miniStreamCutoff = 4096;
    }
    header.firstMiniFatSector = cursor.u32le();
    header.miniFatSectorCount = cursor.u32le();
    header.firstDifatSector = cursor.u32le();
    cursor.u32le(); // DIFAT sector count
    header.difat.reserve(109);
    // The fields before this point take 76 bytes, and 109 numbers of 4 bytes fill the header
    // exactly: 76 + 436 = 512.
    for (int i = 0; i < 109; ++i) {
        header.difat.push_back(cursor.u32le());
    }
    return header;
}

bool CfbfFile::isCfbf(QByteArrayView bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

CfbfFile CfbfFile::fromBytes(const QByteArray& bytes)
{
    return open(std::make_shared<MemoryByteSource>(bytes));
}

// The order matters: the directory and the mini FAT are both stored as chains in the FAT, so
// _readFat must run first. An exception from any step leaves the caller without a file object, not
// with a half-read one.
CfbfFile CfbfFile::open(std::shared_ptr<const ByteSource> source)
{
    CfbfFile file;
    file.source_ = std::move(source);
    file.header_ = CfbfHeader::parse(*file.source_);
    file._readFat();
    file._readDirectory();
    file._readMiniFat();
    return file;
}

QByteArrayView CfbfFile::sector(std::uint32_t number) const
{
    // At most (2^32) * 4096, far inside 64 bits.
    const auto size = static_cast<std::int64_t>(header_.sectorSize());
    // The header takes the place of one sector in front of sector 0, hence the + 1: with 512-byte
    // sectors, sector 0 starts at 512 and sector 3 at 2048. A sector cut off by the end of the
    // file throws ByteRangeError.
    return source_->view((static_cast<std::int64_t>(number) + 1) * size, size);
}

// Gathers the numbers of the FAT sectors, first from the header and then from the chain of DIFAT
// sectors, and appends those sectors in list order. That order is what makes fat_[n] the successor
// of sector n.
void CfbfFile::_readFat()
{
    const auto sectorSize = header_.sectorSize();
    std::vector<std::uint32_t> difat = header_.difat;
    std::unordered_set<std::uint32_t> visited;
    for (auto current = header_.firstDifatSector; current != ENDOFCHAIN && current != FREESECT;) {
        if (!visited.insert(current).second) {
            throw CfbfException("DIFAT cycle detected");
        }
        const auto values = readU32s(sector(current), sectorSize / 4);
        // The last value of a DIFAT sector is the link to the next one, not a FAT sector: 512
        // bytes give 127 numbers and one link.
        difat.insert(difat.end(), values.begin(), values.end() - 1);
        current = values.back();
    }
    // A FAT sector repeated in the DIFAT would let a small file claim a FAT
    // far larger than itself; a genuine one never has more FAT sectors than
    // the file has sectors.
    const auto sectorsInFile = static_cast<std::uint64_t>(source_->size()) / sectorSize;
    std::uint64_t fatSectors = 0;
    for (const auto number : difat) {
        // Unused slots are passed over and do not count towards the limit below.
        if (number == FREESECT || number == ENDOFCHAIN) {
            continue;
        }
        // A file of 10240 bytes with 512-byte sectors allows 20 FAT sectors; the 21st throws
        // before it is read.
        if (++fatSectors > sectorsInFile) {
            throw CfbfException("DIFAT lists more FAT sectors than the file holds");
        }
        const auto values = readU32s(sector(number), sectorSize / 4);
        fat_.insert(fat_.end(), values.begin(), values.end());
    }
}

// Returns the sector numbers from start in chain order. With table[3] = 4 and table[4] =
// ENDOFCHAIN, start 3 gives {3, 4}; a start that is itself an end marker gives an empty chain.
std::vector<std::uint32_t> CfbfFile::_followChain(const std::vector<std::uint32_t>& table, std::uint32_t start) const
{
    std::vector<std::uint32_t> chain;
    std::vector<bool> visited(table.size());
    for (auto current = start; current != ENDOFCHAIN && current != FREESECT;) {
        if (current < visited.size() && visited[current]) {
            throw CfbfException("Sector chain cycle detected");
        }
        chain.push_back(current);
        // Must come before the two lines below, which index by current.
        if (current >= table.size()) {
            throw CfbfException("Sector " + std::to_string(current) + " missing from FAT");
        }
        visited[current] = true;
        current = table[current];
    }
    return chain;
}

void CfbfFile::_readDirectory()
{
    QByteArray directory;
    for (const auto number : _followChain(fat_, header_.firstDirectorySector)) {
        directory.append(sector(number));
    }
    // Each 512-byte sector yields four entries. Unused ones are stored too, because sibling and
    // child fields refer to entries by their position in entries_.
    for (std::int64_t offset = 0; offset + kEntrySize <= directory.size(); offset += kEntrySize) {
        entries_.push_back(_parseDirectoryEntry(QByteArrayView(directory).sliced(offset, kEntrySize)));
    }
}

CfbfDirectoryEntry CfbfFile::_parseDirectoryEntry(QByteArrayView bytes)
{
    auto cursor = ByteCursor::view(bytes);
    const auto nameBytes = cursor.bytes(64);
    const auto nameLength = cursor.u16le();
    QString name;
    // nameLength counts bytes, two per UTF-16 unit, and is capped at the 32 units the field holds.
    // A length of 10 allows five units; for "Root" and its terminator the loop stops at the zero
    // and keeps four.
    for (int i = 0; i < nameLength / 2 && i < 32; ++i) {
        const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(nameBytes[2 * i])
                                                | (static_cast<std::uint8_t>(nameBytes[2 * i + 1]) << 8));
        if (unit == 0) {
            break;
        }
        name.append(QChar(unit));
    }
    CfbfDirectoryEntry entry;
    entry.name = name;
    switch (cursor.u8()) {
    case 1: entry.type = CfbfObjectType::storage; break;
    case 2: entry.type = CfbfObjectType::stream; break;
    case 5: entry.type = CfbfObjectType::root; break;
    // Unknown type codes become empty, which childrenOf leaves out.
    default: entry.type = CfbfObjectType::empty; break;
    }
    cursor.u8(); // colour
    entry.leftSibling = cursor.u32le();
    entry.rightSibling = cursor.u32le();
    entry.child = cursor.u32le();
    cursor.skip(16); // class id
    cursor.u32le();  // state bits
    cursor.skip(16); // creation and modification times
    entry.startSector = cursor.u32le();
    entry.size = cursor.u64le();
    return entry;
}

void CfbfFile::_readMiniFat()
{
    // Without a mini FAT the table stays empty, and reading a small, non-empty stream then ends in
    // an exception.
    if (header_.miniFatSectorCount == 0 || header_.firstMiniFatSector == ENDOFCHAIN) {
        return;
    }
    const auto perSector = header_.sectorSize() / 4;
    for (const auto number : _followChain(fat_, header_.firstMiniFatSector)) {
        const auto values = readU32s(sector(number), perSector);
        miniFat_.insert(miniFat_.end(), values.begin(), values.end());
    }
}

// Returns the first entry of type root, wherever it stands. The reference points into entries_ and
// lives no longer than this file object. A directory without one raises a plain
// std::runtime_error, not a CfbfException.
const CfbfDirectoryEntry& CfbfFile::root() const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [](const auto& entry) { return entry.type == CfbfObjectType::root; });
    if (found == entries_.end()) {
        throw std::runtime_error("CFBF directory has no root entry");
    }
    return *found;
}

// Walks the sibling tree under entry.child with an explicit stack, so a deep tree cannot exhaust
// the call stack. Child 2 with left sibling 1 and right sibling 3 gives 2, 3, 1, as the right one
// is pushed last and popped first. Grandchildren are not entered.
std::vector<CfbfDirectoryEntry> CfbfFile::childrenOf(const CfbfDirectoryEntry& entry) const
{
    std::vector<CfbfDirectoryEntry> children;
    if (entry.child == NOSTREAM) {
        return children;
    }
    std::vector<std::uint32_t> stack{entry.child};
    std::vector<bool> visited(entries_.size());
    while (!stack.empty()) {
        const auto id = stack.back();
        stack.pop_back();
        if (id == NOSTREAM || id >= entries_.size() || visited[id]) {
            continue;
        }
        visited[id] = true;
        const auto& member = entries_[id];
        // An empty member also ends its branch: its siblings are not followed.
        if (member.type == CfbfObjectType::empty) {
            continue;
        }
        children.push_back(member);
        stack.push_back(member.leftSibling);
        stack.push_back(member.rightSibling);
    }
    return children;
}

QByteArray CfbfFile::allocate(std::int64_t size) const
{
    if (size < 0) {
        throw std::length_error("CFBF stream size " + std::to_string(size) + " is negative");
    }
    // Every byte of a stream lies in the file, so a larger size is a lie that
    // must not become an allocation.
    if (size > source_->size()) {
        throw CfbfException("Stream size " + std::to_string(size) + " exceeds file size "
                            + std::to_string(source_->size()));
    }
    // The bytes start out undefined; both callers throw unless they have filled all of them.
    return QByteArray(size, Qt::Uninitialized);
}

QByteArray CfbfFile::readEntry(const CfbfDirectoryEntry& entry) const
{
    if (entry.size == 0) {
        return {};
    }
    if (entry.size < 0) {
        // Called only for the std::length_error it throws, so a negative size never reaches the
        // comparison with the cutoff.
        allocate(entry.size);
    }
    // With a cutoff of 4096, a stream of 4095 bytes is read from the mini stream and one of 4096
    // from the FAT. The root goes to the FAT at any size, because its data is the container that
    // mini streams are cut from.
    if (entry.type == CfbfObjectType::root || entry.size >= header_.miniStreamCutoff) {
        return _readFatStream(entry.startSector, entry.size);
    }
    return _readMiniStream(entry);
}

QByteArray CfbfFile::_readFatStream(std::uint32_t start, std::int64_t size) const
{
    auto result = allocate(size);
    const auto sectorSize = static_cast<std::int64_t>(header_.sectorSize());
    std::int64_t remaining = size;
    std::int64_t written = 0;
    std::vector<bool> visited(fat_.size());
    // Stops as soon as size bytes are copied, even if the chain goes on; a chain that ends earlier
    // is reported below.
    for (auto current = start; remaining > 0 && current != ENDOFCHAIN;) {
        if (current < visited.size() && visited[current]) {
            throw CfbfException("FAT cycle detected");
        }
        const auto n = std::min(remaining, sectorSize);
        // Asks for n bytes and not a whole sector, so the last sector may be cut short by the end
        // of the file. For 1300 bytes and 512-byte sectors, n is 512, 512 and 276.
        const auto bytes = source_->view((static_cast<std::int64_t>(current) + 1) * sectorSize, n);
        std::memcpy(result.data() + written, bytes.data(), static_cast<std::size_t>(n));
        // The link is looked up even after the last piece, so each sector used needs a slot in the
        // FAT.
        if (current >= fat_.size()) {
            throw CfbfException("FAT index " + std::to_string(current) + " out of range ("
                                + std::to_string(fat_.size()) + ")");
        }
        visited[current] = true;
        current = fat_[current];
        written += n;
        remaining -= n;
    }
    if (remaining > 0) {
        throw CfbfException("Truncated FAT stream: " + std::to_string(remaining) + " bytes missing");
    }
    return result;
}

QByteArray CfbfFile::_readMiniStream(const CfbfDirectoryEntry& entry) const
{
    const auto& rootEntry = root();
    // The whole container is read again on each call, so the cost of a small stream grows with the
    // root's size.
    const auto container = _readFatStream(rootEntry.startSector, rootEntry.size);
    auto result = allocate(entry.size);
    const auto miniSize = header_.miniSectorSize();
    std::int64_t remaining = entry.size;
    std::int64_t written = 0;
    std::vector<bool> visited(miniFat_.size());
    for (auto current = entry.startSector; remaining > 0 && current != ENDOFCHAIN;) {
        if (current < visited.size() && visited[current]) {
            throw CfbfException("MiniFAT cycle detected");
        }
        // A mini sector size of 0, which stands for a shift of 64 or more, makes n 0: nothing is
        // copied and the walk ends in one of the exceptions here.
        const auto n = static_cast<std::int64_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(remaining), miniSize));
        // Mini sector shifts are not checked, so the offset can overflow.
        std::uint64_t offset = 0;
        std::uint64_t end = 0;
        // With 64-byte mini sectors, sector 5 covers offsets 320 to 383 and needs a container of
        // at least 384 bytes if it is read in full.
        if (__builtin_mul_overflow(std::uint64_t{current}, miniSize, &offset)
            || __builtin_add_overflow(offset, static_cast<std::uint64_t>(n), &end)
            || end > static_cast<std::uint64_t>(container.size())) {
            throw CfbfException("Mini stream exceeds container");
        }
        std::memcpy(result.data() + written, container.constData() + offset, static_cast<std::size_t>(n));
        if (current >= miniFat_.size()) {
            throw CfbfException("MiniFAT index " + std::to_string(current) + " out of range");
        }
        visited[current] = true;
        current = miniFat_[current];
        written += n;
        remaining -= n;
    }
    if (remaining > 0) {
        throw CfbfException("Truncated MiniFAT stream: " + std::to_string(remaining) + " bytes missing");
    }
    return result;
}

} // namespace office_engine
