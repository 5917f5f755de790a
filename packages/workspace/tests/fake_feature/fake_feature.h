#pragma once

// A feature that exists only for the tests: one page, one badge and one
// module hidden by its traits, joined to the workspace with the same call a
// real feature package makes.

#include "workspace/module_registry.h"
#include "workspace/ui/module_pages.h"

#include <QString>

class QLabel;

namespace fake_feature {

// A module that no feature package builds, so the fake never meets a real page.
inline const QString kPageCode = QStringLiteral("TEAM_COLLABORATION-MAIL");
inline const QString kHiddenCode = QStringLiteral("WORK_TASK-TODO");
inline constexpr int kBadgeCount = 7;

// The page shows what its context handed it.
class FakeFeaturePage final : public workspace::ModuleHostPage {
    Q_OBJECT
public:
    explicit FakeFeaturePage(const workspace::ModulePageContext& context, QWidget* parent = nullptr);

    workspace::WorkspaceSession* session() const noexcept { return session_; }

private:
    workspace::WorkspaceSession* session_;
};

void registerFakeFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

} // namespace fake_feature
