// Any bytes: either a compound file whose every stream reads, or one of the
// reader's own failures; never a crash, a hang or an unbounded allocation.
#include "office_engine/opc/ole/cfbf_file.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto file = office_engine::CfbfFile::fromBytes(bytes);
        for (const auto& entry : file.entries()) {
            try {
                (void)file.readEntry(entry);
            } catch (const office_engine::CfbfException&) {
            }
        }
    } catch (const office_engine::CfbfException&) {
    }
    return 0;
}
