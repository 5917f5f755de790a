/*
 * Joins a small feature to the registry for the tests: a page that prints its context, a module
 * with traits only, and a badge with a fixed count. Registration only stores the factories; page
 * and badge come into being when someone calls them.
 */
#include "fake_feature/fake_feature.h"

#include "workspace/workspace_session.h"

#include <QLabel>
#include <QVBoxLayout>

namespace fake_feature {

namespace {

class FixedBadge final : public workspace::WorkspaceBadge {
public:
    // Reads 0 before start() and after dispose(), and 7 in between, so the count tells a test
    // which state the badge is in.
    int count() const override { return started_ ? kBadgeCount : 0; }
    void start() override
    {
        // Set before the signal, so a listener that calls count() from its slot already gets 7.
        started_ = true;
        emit countChanged();
    }
    void refresh() override {}
    void dispose() override { started_ = false; }

private:
    bool started_ = false;
};

} // namespace

FakeFeaturePage::FakeFeaturePage(const workspace::ModulePageContext& context, QWidget* parent)
    : ModuleHostPage(parent), session_(context.session)
{
    setObjectName(QStringLiteral("fake-feature-page"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headerSlot());
    // The text reads nickname/moduleCode/resourceCode, so one label shows all three values.
    auto* who = new QLabel(context.snapshot.nickname + QLatin1Char('/') + context.moduleCode + QLatin1Char('/') +
                           context.resourceCode);
    who->setObjectName(QStringLiteral("fake-feature-context"));
    layout->addWidget(who);
    layout->addStretch(1);
}

void registerFakeFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    // Copied out because the badge factory runs after this call, when the services reference may
    // no longer be valid.
    workspace::WorkspaceSession* session = services.session;
    registry.registerPage({kPageCode}, [](const workspace::ModulePageContext& context) {
        return new FakeFeaturePage(context);
    });
    workspace::ModuleTraits hidden;
    hidden.hiddenFromSidebar = true;
    registry.registerModule({kHiddenCode}, hidden);
    registry.registerBadge({kPageCode, kPageCode + QStringLiteral(".READ"),
                            [session](const workspace::WorkspaceBadgeContext& context)
                                -> std::unique_ptr<workspace::WorkspaceBadge> {
                                // The badge is handed the same session as the feature.
                                if (context.session != session) {
                                    return nullptr;
                                }
                                return std::make_unique<FixedBadge>();
                            }});
}

} // namespace fake_feature
