#pragma once

// The record-reader targets: the first byte picks one of a family's readers,
// the rest is the JSON text of what the server (or the disk) handed over. A
// FormatFailure is a strict reader's only allowed failure; anything else
// escaping is a finding, as is a crash or a hang.

#include "foundation/core/format_failure.h"
#include "foundation/core/json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace fuzzing {

using foundation::Json;
using Reader = std::function<void(const Json&)>;

template <typename T> Reader record()
{
    return [](const Json& json) { (void)T::fromJson(json); };
}

// A reader over a JSON list of records, the way list answers are read.
template <typename T> Reader listOf()
{
    return [](const Json& json) {
        for (const Json& item : foundation::jsonList(json)) {
            (void)T::fromJson(item);
        }
    };
}

inline int readRecord(const std::uint8_t* data, std::size_t size, const std::vector<Reader>& readers)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const Json json = foundation::parseJson(text);
        readers[data[0] % readers.size()](json);
    } catch (const foundation::FormatFailure&) {
    }
    return 0;
}

} // namespace fuzzing
