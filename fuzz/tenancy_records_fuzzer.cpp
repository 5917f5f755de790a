// Any bytes as the data of a tenancy answer (companies, staff, roles,
// permissions, modules, the directory, the own profile), read by the reader
// the first byte picks; a FormatFailure is the only allowed failure.
#include "record_fuzzing.h"
#include "tenancy/models/directory.h"
#include "tenancy/models/self_profile.h"
#include "tenancy/models/tenancy_records.h"

using namespace fuzzing;
using namespace tenancy;

template <typename T> Reader page()
{
    return [](const Json& json) { (void)PageResult<T>::fromJson(json); };
}

template <typename T> Reader recordList()
{
    return [](const Json& json) { (void)readRecordList<T>(json); };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Reader> readers{
        page<TenantEntry>(),
        page<UserEntry>(),
        page<RoleUserEntry>(),
        record<UserAssignment>(),
        recordList<RoleEntry>(),
        record<RoleBindingCapabilities>(),
        recordList<RoleOption>(),
        record<PermissionEntry>(),
        record<UserRoleModule>(),
        recordList<UserRoleEntry>(),
        recordList<PermissionModule>(),
        recordList<ModuleOption>(),
        recordList<ModuleGrant>(),
        record<CreatedAccount>(),
        recordList<DirectoryEntry>(),
        record<SelfProfile>(),
    };
    return readRecord(data, size, readers);
}
