// Archives written in place by StoredZipWriter, read back with libzip: names
// (UTF-8 included), contents, order and checksums; an empty member and an
// archive of none.

#include "foundation/core/zip_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

using namespace foundation;

namespace {

// Every member of `archive` in order, read through libzip, which checks each CRC.
std::vector<std::pair<std::string, std::string>> members(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(zip, nullptr) << zip_error_strerror(&error);
    std::vector<std::pair<std::string, std::string>> out;
    if (zip == nullptr) {
        zip_source_free(source);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), zip_int64_t(stat.size));
        // A wrong checksum shows as a failed read at the end.
        char extra;
        EXPECT_EQ(zip_fread(file, &extra, 1), 0) << zip_strerror(zip);
        zip_fclose(file);
        out.emplace_back(zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW), bytes);
    }
    zip_close(zip);
    return out;
}

} // namespace

TEST(StoredZipWriter, MembersAddedAndWrittenInPlaceReadBackInOrder)
{
    StoredZipWriter zip(64);
    zip.add(QStringLiteral("proofs/1.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    zip.add(QStringLiteral("空.txt"), QByteArray());
    QByteArray& rows = zip.begin(QStringLiteral("rows.json"));
    rows += "[";
    for (int i = 0; i < 1000; ++i) {
        rows += (i ? ",{\"row\":" : "{\"row\":") + QByteArray::number(i) + "}";
    }
    rows += "]";
    const auto read = members(zip.finish());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], (std::pair<std::string, std::string>{"proofs/1.png", std::string("\x89PNG\r\n\x1a\n", 8)}));
    EXPECT_EQ(read[1].first, "空.txt");
    EXPECT_EQ(read[1].second, "");
    EXPECT_EQ(read[2].first, "rows.json");
    EXPECT_EQ(read[2].second.substr(0, 17), "[{\"row\":0},{\"row\"");
    EXPECT_EQ(read[2].second.size(), 11891u);
}

TEST(StoredZipWriter, AnArchiveOfNoMembersOpens)
{
    StoredZipWriter zip;
    const QByteArray archive = zip.finish();
    EXPECT_EQ(archive.size(), 22);
    EXPECT_TRUE(members(archive).empty());
}
