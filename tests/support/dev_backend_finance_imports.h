#pragma once

// The development backend's statement import: the duplicate check, the
// Alipay login lookup and the import jobs. Imported rows become flows of
// the demo ledger (devLedger).

#include "support/dev_backend.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testsupport {

// The next `count` requests to the import jobs (and the duplicate check)
// lose their connection half-way, so a test can watch the client reconnect.
void devDropImportConnections(DevBackend& backend, int count);

// The ledger's flows that imports created or overwrote and that still stand, oldest first.
std::vector<nlohmann::ordered_json> devImportedFlows(DevBackend& backend);
// The ledger's flow recorded under kDevRecordedImportKey.
std::string devRecordedImportFlowId(DevBackend& backend);

// The login with two accounts (it never resolves) and the one with one.
inline constexpr const char* kDevAmbiguousAlipayLogin = "finance@corvane.cn";
inline constexpr const char* kDevAlipayLogin = "cashier@corvane.cn";
inline constexpr const char* kDevAlipayAccountNo = "2088102177000001";
// Duplicate keys that two flows of the demo ledger hold already.
inline constexpr const char* kDevRecordedImportKey = "OUTCOME:ALIPAY:2088102177000001:2026010522001400001";
inline constexpr const char* kDevRecordedIncomeKey = "INCOME:WXPAY:1600001234:4200002026010512345678";

} // namespace testsupport
