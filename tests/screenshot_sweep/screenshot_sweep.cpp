// The screenshot sweep: the whole client over the development backend, signed
// in as the demo account in a window of the default 1280 × 720. It opens every
// page the sidebar reaches and the dialogs that the page's main path opens
// (its create button and the actions of its first row), and saves each in
// both looks, switching the theme with the page or dialog open.
//
//   corvane-screenshot-sweep <folder>
//
// A picture is for a person to look at: nothing here judges one. The sweep
// fails (exit status 1) when it cannot sign in, a page does not open, or a
// screen has a control a screen reader cannot name or a keyboard cannot reach
// (each screen's accessibility tree is written beside its pictures).

#include "accessibility_sweep.h"
#include "page_walk.h"

#include "app/module_features.h"
#include "app/ui/app_root.h"
#include "app/workspace/ui/workspace_page.h"

#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "foundation/core/preferences.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "focus_ring_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

QWidget* shownNamed(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

class Sweep {
public:
    explicit Sweep(QString folder) : folder_(std::move(folder)) {}

    int run()
    {
        QElapsedTimer clock;
        clock.start();
        if (!start()) {
            return fail("the window did not show");
        }
        picture(QStringLiteral("00-sign-in"));
        accessibility_.visit(window_.get(), QStringLiteral("00-sign-in"));
        if (!signIn()) {
            return fail("the demo account could not sign in");
        }
        app::WorkspacePage* workspace = root_->state().workspace();
        const auto pages = testsupport::workspacePages(*workspace);
        int index = 0;
        for (const auto& page : pages) {
            ++index;
            if (!testsupport::openWorkspacePage(*workspace, page.code)) {
                return fail(qPrintable(QStringLiteral("page %1 (%2) did not open").arg(page.label, page.code)));
            }
            const QString stem = QStringLiteral("%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(fileName(page.label));
            bothLooks(stem);
            sweep::focusRingPictures(workspace->currentContent(), stem, [this](const QString& s) { bothLooks(s); });
            dialogsOf(workspace, stem);
            tabsOf(workspace, stem);
        }
        // The personal settings page.
        workspace->visitSidebar(std::nullopt);
        if (!waitUntil([workspace] { return workspace->state().settingsShown(); })) {
            return fail("the personal settings did not open");
        }
        testsupport::settle(window_.get());
        bothLooks(QStringLiteral("%1-个人设置").arg(index + 1, 2, 10, QLatin1Char('0')));
        std::printf("screenshot sweep: %d pictures of %lld pages in %s (%.1f s)\n", pictures_,
                    static_cast<long long>(pages.size() + 1), qPrintable(folder_), clock.elapsed() / 1000.0);
        window_.reset();
        drainEvents();
        if (accessibility_.problems() > 0) {
            return fail(qPrintable(QStringLiteral("%1 accessibility problems").arg(accessibility_.problems())));
        }
        return 0;
    }

private:
    bool start()
    {
        QFile file(QStringLiteral(CORVANE_DEV_TLS_CERT));
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromData(file.readAll()));
        QSslConfiguration::setDefaultConfiguration(configuration);
        backend_.mount(server_);

        const authentication::ClientConfiguration client{QStringLiteral("Corvane"), QStringLiteral("test"),
                                                         QStringLiteral("2.9.19+1"),
                                                         QString::fromStdString(server_.origin())};
        auto store = std::make_shared<authentication::SecureSessionStore>(client, secrets_, preferences_);
        app::CorvaneAppEnvironment environment{client, preferences_, nullptr, nullptr, app::registerModuleFeatures, app::makeWorkspacePage};
        window_ = std::make_unique<QMainWindow>();
        root_ = new app::CorvaneApp(store, nullptr, environment);
        window_->setCentralWidget(root_);
        window_->resize(1280, 720);
        window_->show();
        return QTest::qWaitForWindowExposed(window_.get()) &&
               waitUntil([] { return shownNamed(QStringLiteral("login-phone")); });
    }

    bool signIn()
    {
        QCoro::connect(root_->state().session().signIn(QString::fromLatin1(testsupport::DevBackend::kDemoAccount),
                                                       QString::fromLatin1(testsupport::DevBackend::kDefaultDemoPassword)),
                       root_, [] {});
        return waitUntil([this] {
            const app::WorkspacePage* workspace = root_->state().workspace();
            return root_->state().session().signedIn() && workspace != nullptr && workspace->isVisible();
        });
    }

    static int fail(const char* why)
    {
        std::fprintf(stderr, "screenshot sweep: %s\n", why);
        return 1;
    }

    static QString fileName(QString label)
    {
        return label.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>| ]+)")), QStringLiteral("_"));
    }

    bool light() const { return foundation::WorkspaceAppearance::isLight(root_->state().workspace()); }

    void picture(const QString& stem)
    {
        drainEvents(std::chrono::milliseconds(100));
        const QString path = QDir(folder_).filePath(stem + QStringLiteral(".png"));
        if (window_->grab().save(path)) {
            ++pictures_;
        } else {
            std::fprintf(stderr, "screenshot sweep: could not save %s\n", qPrintable(path));
        }
    }

    // The screen as it is, then again after the moon/sun switch.
    void bothLooks(const QString& stem)
    {
        accessibility_.visit(window_.get(), stem);
        picture(stem + (light() ? QStringLiteral("-light") : QStringLiteral("-dark")));
        if (auto* toggle = qobject_cast<QAbstractButton*>(shownNamed(QStringLiteral("rail-theme")))) {
            const bool before = light();
            toggle->click();
            // The new look comes with the next turns; the old one fades out over it.
            waitUntil([&] { return light() != before; }, std::chrono::seconds(2));
            waitUntil([] { return shownNamed(QStringLiteral("theme-cross-fade")) != nullptr; },
                      std::chrono::milliseconds(300));
            waitUntil([] { return shownNamed(QStringLiteral("theme-cross-fade")) == nullptr; }, std::chrono::seconds(2));
            drainEvents(std::chrono::milliseconds(100));
            picture(stem + (light() ? QStringLiteral("-light") : QStringLiteral("-dark")));
        }
    }

    foundation::OverlayLayer* topLayer() const
    {
        // The stack the pages' dialogs use: the one under the app's toasts.
        return foundation::AppOverlayHost::of(root_->state().workspace())->top();
    }

    // Clicks `opener`; when a dialog opens (or a page is pushed over the
    // workspace), pictures it in both looks and closes it again.
    void tryDialog(QAbstractButton* opener, const QString& stem)
    {
        if (opener == nullptr || !opener->isVisible() || !opener->isEnabled() || topLayer() != nullptr) {
            return;
        }
        const QString label = fileName(opener->text().isEmpty() ? opener->objectName() : opener->text());
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        if (!waitUntil([this] { return topLayer() != nullptr || shownNamed(QStringLiteral("workspace-pushed-back")); },
                       std::chrono::milliseconds(1500))) {
            // A menu it opened instead would take the next click.
            while (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
            return;
        }
        testsupport::settle(window_.get());
        bothLooks(stem + QStringLiteral("-") + label);
        // Esc closes the top layer; a dialog that opened another layer closes them in turn.
        for (int i = 0; i < 4 && topLayer() != nullptr; ++i) {
            QTest::keyClick(topLayer(), Qt::Key_Escape);
            waitUntil([this] { return topLayer() == nullptr; }, std::chrono::milliseconds(800));
        }
        if (topLayer() != nullptr) {
            foundation::closeAppDialog(topLayer());
        }
        if (auto* back = qobject_cast<QAbstractButton*>(shownNamed(QStringLiteral("workspace-pushed-back")))) {
            QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
            waitUntil([] { return shownNamed(QStringLiteral("workspace-pushed-back")) == nullptr; });
        }
        testsupport::settle(window_.get());
    }

    // What may open a dialog: a plain button whose label does not change data.
    static bool opens(const QAbstractButton* button)
    {
        static const QRegularExpression changes(
            QStringLiteral("删除|禁用|停用|启用|重置|移除|撤销|退款|复制|上移|下移|发布|下线|刷新|重试|搜索|退出"));
        return button->isVisible() && !button->isCheckable() &&
               button->objectName() != QStringLiteral("management-search-button") &&
               button->objectName() != QStringLiteral("app-search-submit") &&
               !changes.match(button->text()).hasMatch();
    }

    // The dialogs of a page's main path: the buttons of its toolbar, its own
    // openers, and the actions of the first row of its main table.
    void dialogsOf(app::WorkspacePage* workspace, const QString& stem)
    {
        QWidget* content = workspace->currentContent();
        if (content == nullptr) {
            return;
        }
        QList<QPointer<QAbstractButton>> openers;
        auto add = [&openers](QAbstractButton* button) {
            if (button != nullptr && opens(button) && !openers.contains(button)) {
                openers.append(button);
            }
        };
        for (const QWidget* group : content->findChildren<QWidget*>(QStringLiteral("work-panel-actions"))) {
            for (auto* button : group->findChildren<QAbstractButton*>()) {
                add(button);
            }
        }
        // Openers that live outside a toolbar: a flow and the year's targets.
        for (const char* name : {"finance-expense-add", "finance-target-open"}) {
            add(content->findChild<QAbstractButton*>(QString::fromLatin1(name)));
        }
        for (auto* table : content->findChildren<foundation::ManagementTable*>()) {
            if (!table->isVisible() || table->rowWidget(0) == nullptr) {
                continue;
            }
            // The first row whose actions are open to the demo account (a built-in
            // account or role may refuse them).
            for (int index = 0; index < table->params().rowCount; ++index) {
                QWidget* row = table->rowWidget(index);
                const auto buttons = row != nullptr ? row->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
                const bool open = std::any_of(buttons.begin(), buttons.end(),
                                              [](const QAbstractButton* b) { return opens(b) && b->isEnabled(); });
                if (open) {
                    for (auto* button : buttons) {
                        add(button);
                    }
                    break;
                }
            }
            break;  // the page's main table
        }
        int n = 0;
        for (const auto& opener : openers) {
            // A dialog's close may rebuild the page: what went away is skipped.
            if (opener) {
                tryDialog(opener, QStringLiteral("%1-dialog%2").arg(stem).arg(++n));
            }
        }
    }

    // The other tabs of a page's title row (部门职位: 职位; Plimo: 降级链配置),
    // each with its own dialogs.
    void tabsOf(app::WorkspacePage* workspace, const QString& stem)
    {
        QWidget* content = workspace->currentContent();
        if (content == nullptr) {
            return;
        }
        for (auto* tabs : content->findChildren<foundation::SegmentedTabs*>()) {
            const QWidget* header = tabs->parentWidget();
            while (header != nullptr && header->objectName() != QStringLiteral("work-panel-header")) {
                header = header->parentWidget();
            }
            if (header == nullptr || !tabs->isVisible()) {
                continue;
            }
            const QPointer<foundation::SegmentedTabs> guarded(tabs);
            for (int i = 1; guarded && i < guarded->count(); ++i) {
                QTest::mouseClick(guarded->segment(i), Qt::LeftButton);
                waitUntil([&] { return !guarded || guarded->selectedIndex() == i; });
                testsupport::settle(window_.get());
                const QString tabStem = QStringLiteral("%1-%2").arg(stem, fileName(guarded ? guarded->segment(i)->text() : QString::number(i)));
                bothLooks(tabStem);
                dialogsOf(workspace, tabStem);
            }
            break;
        }
    }

    QString folder_;
    testsupport::LoopbackServer server_{testsupport::TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}};
    testsupport::DevBackend backend_;
    std::shared_ptr<authentication::MemorySecretStorage> secrets_ =
        std::make_shared<authentication::MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences_ = std::make_shared<foundation::MemoryPreferences>();
    std::unique_ptr<QMainWindow> window_;
    app::CorvaneApp* root_ = nullptr;
    int pictures_ = 0;
    AccessibilitySweep accessibility_{folder_};
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("CorvaneSweep"));
    QApplication::setApplicationName(QStringLiteral("CorvaneSweep"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-screenshot-sweep <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "screenshot sweep: cannot make %s\n", argv[1]);
        return 1;
    }
    return Sweep(folder).run();
}
