/*
 * Tests the compound-file reader by building files in memory with compoundFile, parsing them with
 * fromBytes and reading streams back by name. Damage is done in two ways: editEntries changes
 * directory entries before they are serialised, and the put functions patch finished bytes at
 * computed offsets. Malformed structures are expected as CfbfException, reads beyond the file as
 * ByteRangeError and negative sizes as std::length_error. With the default 512-byte sectors,
 * sector n starts at (n + 1) * 512, because the header fills the first 512 bytes.
 */
#include "office_engine/opc/ole/cfbf_file.h"

#include "cfbf_writer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace office_engine;
using cfbftest::compoundFile;
using cfbftest::putU16;
using cfbftest::putU32;
using cfbftest::putU64;

namespace {

// The period of 23 shares no factor with the power-of-two sector sizes, so neighbouring sectors
// hold different bytes. A reader that swaps, repeats or skips a sector therefore fails the
// comparison.
QByteArray pattern(qsizetype size, char seed = 'a')
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char(seed + i % 23);
    }
    return bytes;
}

// Returns the bare message, without the prefix that what() adds. Other exception types pass
// through, so a ByteRangeError cannot be mistaken for a malformed container.
std::string cfbfMessage(const std::function<void()>& read)
{
    try {
        read();
    } catch (const CfbfException& failure) {
        return failure.message();
    }
    return "<no failure>";
}

// The first match wins. The result refers to an element of the file's entries, so the file must
// outlive it. A missing name throws, which fails the test at the lookup.
const CfbfDirectoryEntry& named(const CfbfFile& file, const QString& name)
{
    for (const auto& entry : file.entries()) {
        if (entry.name == name) {
            return entry;
        }
    }
    throw std::runtime_error("no entry " + name.toStdString());
}

// Keeps the order in which childrenOf lists the entries, since several tests pin that order.
QStringList childNames(const CfbfFile& file)
{
    QStringList names;
    for (const auto& entry : file.childrenOf(file.root())) {
        names << entry.name;
    }
    return names;
}

} // namespace

TEST(CfbfFile, ReadsSmallAndLargeStreamsWithBothSectorSizes)
{
    // The shifts give sectors of 512 and 4096 bytes. The 100-byte stream is below the cutoff and
    // goes to the mini stream; the 9000-byte one takes 18 sectors of 512 or 3 of 4096.
    for (const int shift : {9, 12}) {
        const auto small = pattern(100);
        const auto large = pattern(9000, 'A');
        cfbftest::Options options;
        options.sectorShift = shift;
        const auto built = compoundFile({{"CONTENTS", small}, {"Package", large}, {"Empty", {}}}, options);
        const auto file = CfbfFile::fromBytes(built.bytes);
        EXPECT_EQ(file.header().sectorSize(), 1u << shift);
        EXPECT_EQ(file.root().name, QStringLiteral("Root Entry"));
        EXPECT_EQ(childNames(file), (QStringList{"CONTENTS", "Package", "Empty"}));
        EXPECT_EQ(file.readEntry(named(file, "CONTENTS")), small);
        EXPECT_EQ(file.readEntry(named(file, "Package")), large);
        EXPECT_TRUE(file.readEntry(named(file, "Empty")).isEmpty());
        EXPECT_EQ(named(file, "Package").type, CfbfObjectType::stream);
        EXPECT_EQ(toString(file.root().type), QStringLiteral("CfbfObjectType.root"));
    }
}

TEST(CfbfFile, HeaderChecks)
{
    const auto good = compoundFile({{"a", pattern(10)}}).bytes;
    // Recognition needs just the eight signature bytes, not a whole header.
    EXPECT_TRUE(CfbfFile::isCfbf(good.left(8)));
    EXPECT_FALSE(CfbfFile::isCfbf(good.left(7)));

    const struct {
        const char* name;
        std::function<void(QByteArray&)> damage;
        std::string message;
    } cases[] = {
        {"short", [](QByteArray& b) { b.truncate(511); }, "CFBF header is shorter than 512 bytes"},
        {"signature", [](QByteArray& b) { b[7] = 0; }, "Invalid CFBF signature"},
        {"byte order", [](QByteArray& b) { putU16(b, 28, 0xFEFF); }, "Unsupported CFBF byte order 0xfeff"},
        {"sector shift", [](QByteArray& b) { putU16(b, 30, 10); }, "Unsupported sector shift 10"},
    };
    for (const auto& c : cases) {
        // The copy shares its data with the good file until the first write detaches it, so one
        // case's damage does not reach the next.
        auto bytes = good;
        c.damage(bytes);
        EXPECT_EQ(cfbfMessage([&] { CfbfFile::fromBytes(bytes); }), c.message) << c.name;
    }
    EXPECT_EQ(std::string(CfbfException("x").what()), "CfbfException: x");
}

TEST(CfbfFile, ZeroCutoffMeansFourKibibytes)
{
    cfbftest::Options options;
    // The header field holds 0 while the writer still lays out streams with a cutoff of 4096, so a
    // reader that took the 0 literally would look for the small stream in the FAT.
    options.cutoffField = 0;
    // The sizes sit on both sides of the limit: 4095 goes to the mini stream, and 4096, equal to
    // the cutoff, already goes to the FAT.
    const auto built = compoundFile({{"mini", pattern(4095)}, {"fat", pattern(4096, 'b')}}, options);
    const auto file = CfbfFile::fromBytes(built.bytes);
    EXPECT_EQ(file.header().miniStreamCutoff, 4096u);
    EXPECT_EQ(file.readEntry(named(file, "mini")), pattern(4095));
    EXPECT_EQ(file.readEntry(named(file, "fat")), pattern(4096, 'b'));
    // The 4095-byte stream really lives in the mini stream: the root's container holds it.
    EXPECT_EQ(file.readEntry(file.root()).left(4095), pattern(4095));
}

TEST(CfbfFile, DifatFromHeaderGapsAndSectorChain)
{
    // 70000 bytes need 137 sectors of 512, more than the 128 entries one FAT sector holds, so the
    // file must have two FAT sectors.
    const auto large = pattern(70000);
    cfbftest::Options gap;
    gap.minFatSectors = 2;
    // The header list becomes 0, free, 1. A reader that stopped at the free slot would find 128
    // FAT entries instead of 256.
    gap.difatGap = true;
    auto file = CfbfFile::fromBytes(compoundFile({{"big", large}}, gap).bytes);
    EXPECT_EQ(file.fat().size(), 2u * 128u);
    EXPECT_EQ(file.readEntry(named(file, "big")), large);

    cfbftest::Options chained;
    // Here the header slots are all free, so both FAT sectors can be found only through the
    // separate DIFAT sector.
    chained.difatInSector = true;
    const auto built = compoundFile({{"big", large}}, chained);
    file = CfbfFile::fromBytes(built.bytes);
    EXPECT_EQ(file.readEntry(named(file, "big")), large);

    auto looping = built.bytes;
    // The last four bytes of a DIFAT sector, at 508, link to the next one. Pointing them at the
    // sector itself makes an endless chain.
    putU32(looping, (qsizetype(built.difatSector) + 1) * 512 + 508, built.difatSector);
    EXPECT_EQ(cfbfMessage([&] { CfbfFile::fromBytes(looping); }), "DIFAT cycle detected");
}

TEST(CfbfFile, RepeatedFatSectorsCannotInflateTheFat)
{
    auto bytes = compoundFile({{"a", pattern(10)}}).bytes;
    // Each of the 109 header slots, from offset 76 to 511, names sector 0. This file has four
    // sectors: FAT, directory, MiniFAT and container.
    for (int i = 0; i < 109; ++i) {
        putU32(bytes, 76 + 4 * i, 0);
    }
    EXPECT_EQ(cfbfMessage([&] { CfbfFile::fromBytes(bytes); }), "DIFAT lists more FAT sectors than the file holds");
}

TEST(CfbfFile, DamagedChainsAndStreams)
{
    // The sectors are 0 FAT, 1 directory, 2 MiniFAT, 3 mini stream container and 4 to 13 the big
    // stream, so the file has 512 + 14 * 512 = 7680 bytes. The small stream takes four mini
    // sectors of 64 bytes, a container of 256.
    const auto built = compoundFile({{"big", pattern(5000)}, {"small", pattern(200)}});
    const auto bigStart = built.streamStarts[0];
    const auto smallStart = built.streamStarts[1];
    // Built does not record where the MiniFAT starts, so the number is read back from the header
    // of the undamaged file.
    const auto miniFatStart = [&] {
        const auto file = CfbfFile::fromBytes(built.bytes);
        return file.header().firstMiniFatSector;
    }();
    // Entry 0 is the root, 1 is big and 2 is small. Within an entry, the start sector is at byte
    // 116 and the size at 120.
    const auto entryOffset = [&](int index) { return (qsizetype(built.directoryStart) + 1) * 512 + index * 128; };
    const auto miniFatEntry = [&](std::uint32_t n) { return (qsizetype(miniFatStart) + 1) * 512 + n * 4; };

    const struct {
        const char* name;
        std::function<void(QByteArray&)> damage;
        // Null means that parsing alone must already fail; otherwise the file has to parse and
        // reading this stream is what fails.
        const char* stream;
        // The missing byte counts follow from where the chain is cut. Two FAT sectors give 1024
        // bytes, leaving 5000 - 1024 = 3976; one mini sector gives 64, leaving 200 - 64 = 136.
        // With a mini shift of 63, start 2 no longer fits in 64 bits when shifted and must count
        // as outside the container instead of wrapping to 0.
        std::string message;
    } cases[] = {
        {"directory loop", [&](QByteArray& b) { putU32(b, built.fatEntryOffset(built.directoryStart), built.directoryStart); },
         nullptr, "Sector chain cycle detected"},
        {"directory outside FAT", [](QByteArray& b) { putU32(b, 48, 5000); }, nullptr, "Sector 5000 missing from FAT"},
        {"MiniFAT outside FAT", [](QByteArray& b) { putU32(b, 60, 4000); }, nullptr, "Sector 4000 missing from FAT"},
        {"FAT loop", [&](QByteArray& b) { putU32(b, built.fatEntryOffset(bigStart + 2), bigStart); }, "big",
         "FAT cycle detected"},
        {"FAT chain ends early", [&](QByteArray& b) { putU32(b, built.fatEntryOffset(bigStart + 1), cfbftest::kEnd); },
         "big", "Truncated FAT stream: 3976 bytes missing"},
        {"FAT index beyond table", [&](QByteArray& b) { putU32(b, entryOffset(1) + 116, 200); putU64(b, entryOffset(1) + 120, 4096); },
         "big", "<range>"},
        {"MiniFAT loop", [&](QByteArray& b) { putU32(b, miniFatEntry(smallStart + 2), smallStart); }, "small",
         "MiniFAT cycle detected"},
        {"MiniFAT chain ends early", [&](QByteArray& b) { putU32(b, miniFatEntry(smallStart), cfbftest::kEnd); },
         "small", "Truncated MiniFAT stream: 136 bytes missing"},
        {"mini sector past container", [&](QByteArray& b) { putU32(b, entryOffset(2) + 116, 60); }, "small",
         "Mini stream exceeds container"},
        {"mini shift overflows", [&](QByteArray& b) { putU16(b, 32, 63); putU32(b, entryOffset(2) + 116, 2); }, "small", "Mini stream exceeds container"},
        // One-byte mini sectors put sector 200 inside the 256-byte container but past the MiniFAT's 128 entries.
        {"MiniFAT index beyond table", [&](QByteArray& b) { putU16(b, 32, 0); putU32(b, entryOffset(2) + 116, 200); },
         "small", "MiniFAT index 200 out of range"},
        {"size beyond file", [&](QByteArray& b) { putU64(b, entryOffset(1) + 120, std::uint64_t{1} << 40); }, "big",
         "Stream size 1099511627776 exceeds file size 7680"},
    };
    for (const auto& c : cases) {
        auto bytes = built.bytes;
        c.damage(bytes);
        const auto read = [&] {
            const auto file = CfbfFile::fromBytes(bytes);
            if (c.stream) {
                file.readEntry(named(file, c.stream));
            }
        };
        // Sector 200 would start at 201 * 512, far past the end of the file, so fetching its bytes
        // fails before its FAT entry is looked up.
        if (c.message == "<range>") {
            EXPECT_THROW(read(), ByteRangeError) << c.name;
        } else {
            EXPECT_EQ(cfbfMessage(read), c.message) << c.name;
        }
    }
}

TEST(CfbfFile, FatIndexOutOfRangeAfterTheSectorIsRead)
{
    // A stream whose one sector lies in the file but outside the FAT.
    auto built = compoundFile({{"big", pattern(5000)}});
    auto bytes = built.bytes;
    const qsizetype entry = (qsizetype(built.directoryStart) + 1) * 512 + 128;
    const auto fatLength = 128u;
    // Grows the file to 131 * 512 bytes, so that sector 128, at 129 * 512, is readable. The FAT
    // has entries 0 to 127 only, so the lookup of the following sector is what fails.
    bytes.append(QByteArray(qsizetype(fatLength + 2) * 512 - bytes.size() + 512, 'z'));
    putU32(bytes, entry + 116, fatLength);
    EXPECT_EQ(cfbfMessage([&] { const auto f = CfbfFile::fromBytes(bytes); f.readEntry(named(f, "big")); }),
              "FAT index 128 out of range (128)");
}

TEST(CfbfFile, TruncatedFileIsARangeFailure)
{
    const auto built = compoundFile({{"big", pattern(5000)}});
    auto bytes = built.bytes;
    ASSERT_EQ(bytes.size(), 512 + 12 * 512);
    // Leaves 6656 - 700 = 5956 bytes. The stream's 5000 bytes still pass the check against the
    // file size, so the failure comes at sector 10, which needs bytes 5632 to 6143.
    bytes.chop(700);
    try {
        const auto file = CfbfFile::fromBytes(bytes);
        file.readEntry(named(file, "big"));
        FAIL() << "read a truncated stream";
    } catch (const ByteRangeError& failure) {
        EXPECT_EQ(std::string(failure.what()), "ByteSource read out of range: offset=5632 length=512 size=5956");
    }
}

TEST(CfbfFile, SizesSpecialCases)
{
    std::uint32_t garbage = 0x12345;
    const auto built = compoundFile({{"zero", {}}, {"small", pattern(64)}, {"negative", pattern(70)}},
                                    cfbftest::Options{.editEntries = [&](std::vector<cfbftest::Entry>& entries) {
                                        // An empty stream must be answered without following its
                                        // start, which points nowhere useful here.
                                        entries[1].start = garbage;
                                        // The top bit makes the size negative once it is read as a
                                        // signed number.
                                        entries[3].size = 0x8000000000000010ull;
                                    }});
    const auto file = CfbfFile::fromBytes(built.bytes);
    EXPECT_TRUE(file.readEntry(named(file, "zero")).isEmpty());
    EXPECT_LT(named(file, "negative").size, 0);
    EXPECT_THROW(file.readEntry(named(file, "negative")), std::length_error);
    // EXPECT_THROW would also accept a CfbfException derived from std::length_error; this second
    // read rules that out.
    try {
        file.readEntry(named(file, "negative"));
    } catch (const CfbfException&) {
        FAIL() << "a negative size is not a malformed-container failure";
    } catch (...) {
    }
    // The root is read through the FAT however small it is: its container of 64 + 128 bytes.
    EXPECT_EQ(file.readEntry(file.root()).size(), 192);
    EXPECT_EQ(file.readEntry(file.root()).left(64), pattern(64));

    // A root with a negative size breaks every mini stream the same way.
    const auto brokenRoot = compoundFile({{"small", pattern(64)}}, cfbftest::Options{
        .editEntries = [](std::vector<cfbftest::Entry>& entries) { entries[0].size = ~std::uint64_t{0}; }});
    const auto broken = CfbfFile::fromBytes(brokenRoot.bytes);
    EXPECT_THROW(broken.readEntry(named(broken, "small")), std::length_error);
}

TEST(CfbfFile, WithoutRootEntry)
{
    const auto built = compoundFile({{"small", pattern(64)}}, cfbftest::Options{
        .editEntries = [](std::vector<cfbftest::Entry>& entries) { entries[0].type = 1; }});
    // Parsing succeeds although no entry has type 5. The absence shows only when root() is called
    // or when a small stream needs the root's container.
    const auto file = CfbfFile::fromBytes(built.bytes);
    EXPECT_THROW(file.root(), std::runtime_error);
    EXPECT_THROW(file.readEntry(named(file, "small")), std::runtime_error);
}

// Pins the walk over sibling links: an entry comes first, then its right subtree, then its left.
// The link to 99 points past the eight slots of the two directory sectors and has to be ignored.
TEST(CfbfFile, SiblingTreeOrderCyclesAndEmptyEntries)
{
    // Root → C; C has left L and right R; R has right S. Index: 1 C, 2 L, 3 R, 4 S.
    const auto tree = [](std::function<void(std::vector<cfbftest::Entry>&)> more) {
        return compoundFile({{"C", {}}, {"L", {}}, {"R", {}}, {"S", {}}, {"X", {}}},
                            cfbftest::Options{.editEntries = [more](std::vector<cfbftest::Entry>& e) {
                                // The writer chains all streams by right links; these are cleared
                                // so that only the links set below shape the tree. X stays
                                // unreachable unless a case links it.
                                for (auto& entry : e) {
                                    entry.right = cfbftest::kFree;
                                }
                                e[1].left = 2;
                                e[1].right = 3;
                                e[3].right = 4;
                                if (more) {
                                    more(e);
                                }
                            }})
            .bytes;
    };
    EXPECT_EQ(childNames(CfbfFile::fromBytes(tree({}))), (QStringList{"C", "R", "S", "L"}));
    // S points back at C and L at itself: each entry still comes once.
    EXPECT_EQ(childNames(CfbfFile::fromBytes(tree([](auto& e) { e[4].right = 1; e[2].left = 2; e[2].right = 99; }))),
              (QStringList{"C", "R", "S", "L"}));
    // R has S on its right and X on its left, and both vanish with it. L stays because it hangs on
    // C.
    for (const std::uint8_t type : {0, 3, 4}) {
        // An unused entry hides its subtree: X under R is never reached.
        const auto bytes = tree([type](auto& e) { e[3].type = type; e[3].left = 5; });
        EXPECT_EQ(childNames(CfbfFile::fromBytes(bytes)), (QStringList{"C", "L"})) << int(type);
    }
    // A storage child is listed, its own members are not.
    const auto nested = tree([](auto& e) { e[3].type = 1; e[3].child = 5; });
    EXPECT_EQ(childNames(CfbfFile::fromBytes(nested)), (QStringList{"C", "R", "S", "L"}));
    const auto storage = CfbfFile::fromBytes(nested);
    // childrenOf starts at the child link of the entry it is given: R leads to X alone, and S has
    // no child.
    EXPECT_EQ(storage.childrenOf(named(storage, "R")).size(), 1u);
    EXPECT_TRUE(storage.childrenOf(named(storage, "S")).empty());
}

TEST(CfbfFile, NamesDecodeUpToTheirLengthAndTerminator)
{
    // 31 units are the longest name, since the 64-byte field also holds the two-byte terminator.
    const QString thirtyOne(31, QChar('n'));
    // A lone high surrogate is not valid UTF-16, yet it must come back unchanged and not as a
    // replacement character.
    const QString surrogate = QString(QChar(0xD800)) + "x";
    const auto built = compoundFile({{"zero", {}}, {thirtyOne, {}}, {"Contents", {}}, {surrogate, {}}, {"abc", {}}},
                                    cfbftest::Options{.editEntries = [](std::vector<cfbftest::Entry>& e) {
                                        // The name's characters are still written, so this shows
                                        // that a length of 0 wins over them.
                                        e[1].nameLength = 0;
                                        e[3].nameLength = 7;  // three whole units: "Con"
                                        e[5].nameLength = 64; // the terminator still ends it
                                    }});
    const auto file = CfbfFile::fromBytes(built.bytes);
    QStringList names;
    for (const auto& entry : file.entries()) {
        names << entry.name;
    }
    // Six entries of 128 bytes fill 768 bytes, so two sectors give eight slots and the last two
    // are cut off.
    names.resize(6); // the rest of the last directory sector is unused entries
    EXPECT_EQ(names, (QStringList{"Root Entry", "", thirtyOne, "Con", surrogate, "abc"}));
}
