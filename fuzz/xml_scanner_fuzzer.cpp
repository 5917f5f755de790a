// Any bytes, cut into chunks at places the input itself chooses: the scanner
// either fails with a format failure or reports events, and the events and
// the verdict are the same as for the whole input in one piece. Never a
// crash, a hang or an unbounded allocation.
#include "finance/data/statement_import/xml_scanner.h"
#include "foundation/core/format_failure.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Recorder {
    std::string log;

    void startElement(const finance::XmlScanTag& tag)
    {
        if (tag.name.qualified.empty() || tag.name.local.size() > tag.name.qualified.size()) {
            std::abort();
        }
        log += '<';
        log += tag.name.qualified;
        for (auto* a = tag.begin; a != tag.end; ++a) {
            log += ' ';
            log += a->name.qualified;
            log += '=';
            log += a->value;
        }
        log += tag.selfClosing ? "/>" : ">";
    }
    void endElement(const finance::XmlScanName& name)
    {
        log += "</";
        log += name.qualified;
        log += '>';
    }
    void text(std::string_view bytes)
    {
        // Pieces of one text are joined, as chunks may cut it anywhere.
        log += bytes;
    }
};

bool scan(const std::vector<std::string_view>& chunks, std::string& log)
{
    Recorder recorder;
    try {
        finance::XmlScanner<Recorder> scanner(recorder);
        for (const auto chunk : chunks) {
            scanner.feed(chunk);
        }
        scanner.finish();
    } catch (const foundation::FormatFailure&) {
        return false;
    }
    log = std::move(recorder.log);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte sets the chunk length, 1 to 64.
    const std::size_t step = std::size_t(data[0] % 64) + 1;
    const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string_view> chunks;
    for (std::size_t at = 0; at < document.size(); at += step) {
        chunks.push_back(document.substr(at, step));
    }
    std::string whole;
    std::string pieces;
    const bool wholeOk = scan({document}, whole);
    const bool piecesOk = scan(chunks, pieces);
    if (wholeOk != piecesOk || whole != pieces) {
        std::abort();
    }
    return 0;
}
