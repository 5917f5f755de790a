// Any bytes, read the way the embedded-invoice extraction reads them: the
// root, its children, then every stream. The reader may fail only with its
// own failures: a CfbfException, a range failure of the byte layer, the
// missing root entry, or a stream whose size reads negative. Anything else
// escaping is a finding, as is a crash, a hang or an unbounded allocation.
#include "office_engine/io/byte_source.h"
#include "office_engine/opc/ole/cfbf_file.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {

// The reader's own runtime and length failures; any other one is rethrown.
void acceptAllowed()
{
    try {
        throw;
    } catch (const office_engine::CfbfException&) {
    } catch (const office_engine::ByteRangeError&) {
    } catch (const std::length_error& failure) {
        if (!std::string_view(failure.what()).starts_with("CFBF stream size ")) {
            throw;
        }
    } catch (const std::runtime_error& failure) {
        if (std::string_view(failure.what()) != "CFBF directory has no root entry") {
            throw;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto file = office_engine::CfbfFile::fromBytes(bytes);
        try {
            (void)file.childrenOf(file.root());
        } catch (...) {
            acceptAllowed();
        }
        for (const auto& entry : file.entries()) {
            try {
                (void)file.readEntry(entry);
            } catch (...) {
                acceptAllowed();
            }
        }
    } catch (...) {
        acceptAllowed();
    }
    return 0;
}
