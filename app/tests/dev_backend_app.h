#pragma once

// The whole client in a test: the application root in a window over the
// development backend on loopback HTTPS, with an in-memory keychain and
// preferences that outlive restarts of the root.

#include "app/module_features.h"
#include "app/ui/app_root.h"
#include "app/workspace/ui/workspace_page.h"

#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "foundation/core/preferences.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/picker/menu_selector.h"

#include "support/dev_backend.h"
#include "support/dev_certificate.h"
#include "support/event_loop.h"
#include "support/menu_choice.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

inline QWidget* shownWidget(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

inline QLineEdit* lineEditOf(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        return edit;
    }
    return field != nullptr ? field->findChild<QLineEdit*>() : nullptr;
}

class DevBackendApp : public ::testing::Test {
protected:
    LoopbackServer server{TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}};
    DevBackend backend;
    std::shared_ptr<authentication::MemorySecretStorage> secrets =
        std::make_shared<authentication::MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences = std::make_shared<foundation::MemoryPreferences>();
    std::unique_ptr<QMainWindow> window;
    app::CorvaneApp* root = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(trustDevCertificate());
        backend.mount(server);
    }

    void TearDown() override { stop(); }

    // The file dialogs behind the app's pickers; none: the platform's own.
    std::shared_ptr<foundation::FileDialogs> fileDialogs;
    // The features the app registers; none: the app's own registerModuleFeatures.
    std::function<void(workspace::ModuleRegistry&, const workspace::ModuleFeatureServices&)> registerFeatures;
    // What makes the workspace; none: makeWorkspacePage.
    app::WorkspaceFactory makeWorkspace;

    authentication::ClientConfiguration configuration() const
    {
        return {QStringLiteral("Corvane"), QStringLiteral("test"), QStringLiteral("2.9.19+1"),
                QString::fromStdString(server.origin())};
    }

    void start(std::unique_ptr<app::DesktopWindowController> windowController = nullptr,
               foundation::BinaryMessenger* hostMessenger = nullptr)
    {
        auto store = std::make_shared<authentication::SecureSessionStore>(configuration(), secrets, preferences);
        app::CorvaneAppEnvironment environment{configuration(), preferences, hostMessenger, fileDialogs,
                                               registerFeatures ? registerFeatures : app::registerModuleFeatures,
                                               makeWorkspace ? makeWorkspace : app::makeWorkspacePage};
        window = std::make_unique<QMainWindow>();
        root = new app::CorvaneApp(store, std::move(windowController), environment);
        window->setCentralWidget(root);
        window->resize(1400, 900);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void stop()
    {
        window.reset();
        root = nullptr;
        drainEvents();
    }

    app::SessionViewModel& session() const { return root->state().session(); }
    app::WorkspacePage* workspace() const { return root->state().workspace(); }
    app::AppNavigator& navigator() const { return *root->state().navigator(); }

    bool workspaceShown() const { return workspace() != nullptr && workspace()->isVisible(); }

    QStringList menuCodes() const
    {
        QStringList codes;
        if (auto* page = workspace()) {
            for (const auto& menu : page->state().menus()) {
                codes.append(menu.code);
            }
        }
        return codes;
    }

    QString toast() const
    {
        const auto* host = root->findChild<foundation::AppToastHost*>();
        const auto* current = host != nullptr ? host->current() : nullptr;
        return current != nullptr && current->isVisible() ? current->message() : QString();
    }

    // Clicks the sidebar entry `menu` once it shows and waits for the page it opens.
    void openFromSidebar(const QString& menu, const QString& pageName) const
    {
        ASSERT_TRUE(waitUntil([&] { return shownWidget(menu) != nullptr; }));
        QWidget* entry = shownWidget(menu);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        ASSERT_TRUE(waitUntil([&] { return shownWidget(pageName) != nullptr; })) << toast().toStdString();
    }

    // Picks the module labelled `label` in the workspace's module selector.
    static void chooseModule(const QString& label)
    {
        ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("workspace-level2")) != nullptr; }));
        chooseFrom(dynamic_cast<foundation::MenuSelector<QString>*>(shownWidget(QStringLiteral("workspace-level2"))),
                   [&](const auto& item) { return item.label == label; });
    }

    // With CORVANE_GRAB_DIR set, the settled window as <name>.png there, to look at.
    void grab(const QString& name) const
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            drainEvents(std::chrono::milliseconds(300));
            window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + QStringLiteral("/") + name + ".png");
        }
    }

    // Signs in through the session, without the sign-in view.
    void signIn(const char* account)
    {
        QCoro::connect(session().signIn(QString::fromLatin1(account),
                                        QString::fromLatin1(DevBackend::kDefaultDemoPassword)),
                       root, [] {});
        // Signed in, not only shown: the workspace of a session just signed out may still be up.
        ASSERT_TRUE(waitUntil([this] { return session().signedIn() && workspaceShown(); }));
        ASSERT_TRUE(waitUntil([this] { return backend.openStreams() > 0; }));
    }
};

} // namespace testsupport
