// The whole client against the development backend: signed in as the demo
// account, the sidebar's finance group shows how many demo flows still need
// work, and a change the ledger reports shows without waiting for the poll.

#include "dev_backend_app.h"

#include "foundation/ui/feedback/app_count_badge.h"
#include "workspace/ui/workspace_module_pages.h"

#include "support/dev_backend_finance_flows.h"

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

int sidebarCount()
{
    for (QWidget* w = shownWidget(QStringLiteral("menu-badge-MENU:财务收支")); w != nullptr; w = w->parentWidget()) {
        if (auto* badge = qobject_cast<foundation::AppCountBadge*>(w)) {
            return badge->count();
        }
    }
    return 0;
}

class FinancePendingBadgeEndToEnd : public testsupport::DevBackendApp {
protected:
    int pendingFlows()
    {
        int pending = 0;
        for (const auto& flow : testsupport::devLedger(backend).flows()) {
            pending += testsupport::DevLedger::pending(flow) ? 1 : 0;
        }
        return pending;
    }
};

TEST_F(FinancePendingBadgeEndToEnd, TheSidebarShowsThePendingFlowsOfTheDemoLedger)
{
    const int pending = pendingFlows();
    ASSERT_GT(pending, 3);
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([&] { return sidebarCount() == pending; })) << sidebarCount() << " of " << pending;
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/finance-badge-pending.png");
    }
    EXPECT_EQ(server.requestsTo("/api/finance/flows/pending-summary").size(), 1u);

    // Someone completes every flow; the ledger's update callback refreshes at once.
    testsupport::devLedger(backend).update([](std::vector<nlohmann::ordered_json>& flows) {
        for (auto& flow : flows) {
            flow["category_id"] = "6240";
            flow["category_code"] = "OTHER";
            flow["invoice_status"] = "NO_NEED";
            flow["reimbursement_status"] = "NO_NEED";
            flow["tax_status"] = "COMPLETED";
        }
    });
    workspace()->modulePages().badgeRefresh(QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW"))();
    ASSERT_TRUE(waitUntil([] { return sidebarCount() == 0; })) << sidebarCount();
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/finance-badge.png");
    }
}

} // namespace
