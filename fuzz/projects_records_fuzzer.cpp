// Any bytes as the data of a product-configuration answer, read as a page of
// configuration items or as one item; a FormatFailure is the only allowed
// failure.
#include "projects/models/plimo_configuration.h"
#include "record_fuzzing.h"

using namespace fuzzing;
using namespace projects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Reader> readers{
        record<PlimoConfigurationPage>(),
        record<PlimoConfigurationItem>(),
        [](const Json& json) { (void)jsonValueText(json); },
    };
    return readRecord(data, size, readers);
}
