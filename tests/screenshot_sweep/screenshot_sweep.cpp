// The screenshot sweep: the whole client over the development backend, signed
// in as the demo account in a window of the default 1280 × 720. It opens every
// page the sidebar reaches, each tab of a page, and the dialogs that the
// page's main path opens (its toolbar and the actions of its first row), and
// saves each in both looks, switching the theme with the screen open.
//
//   corvane-screenshot-sweep <folder>
//
// Every screen is checked on the way (see visit()):
// - fit: every control lies inside the window and its dialog, is not under
//   another widget, and can be scrolled into view; a table's state and action
//   columns are inside the table (fit_check.h);
// - theme: the screen switched to a look is the picture of the screen opened
//   afresh in that look (theme_check.h);
// - accessibility: no control a screen reader cannot name or a keyboard
//   cannot reach (each screen's accessibility tree is written beside its
//   pictures).
// The sweep fails (exit status 1) when a check fails, it cannot sign in or a
// page does not open; the faults are listed at the end.

#include "accessibility_sweep.h"
#include "fit_check.h"
#include "page_walk.h"
#include "stray_windows.h"
#include "sweep_data.h"
#include "theme_check.h"

#include "app/module_features.h"
#include "app/ui/app_root.h"
#include "app/workspace/ui/workspace_page.h"

#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "foundation/core/preferences.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/dev_backend.h"
#include "support/dev_certificate.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "focus_ring_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using testsupport::drainEvents;
using testsupport::shownNamed;
using testsupport::waitUntil;

namespace {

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
            const QString code = page.code;
            auto open = [workspace, code] { return testsupport::openWorkspacePage(*workspace, code); };
            if (!open()) {
                return fail(qPrintable(QStringLiteral("page %1 (%2) did not open").arg(page.label, page.code)));
            }
            const QString stem = QStringLiteral("%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(fileName(page.label));
            visit(stem, [this, open] { return leavePage() && open(); }, {});
            dialogsOf(workspace, stem);
            tabsOf(workspace, stem, open);
            pushedOf(workspace, stem);
        }
        // The personal settings page.
        auto settings = [this, workspace] {
            workspace->visitSidebar(std::nullopt);
            const bool shown = waitUntil([workspace] { return workspace->state().settingsShown(); });
            testsupport::settle(window_.get());
            return shown;
        };
        if (!settings()) {
            return fail("the personal settings did not open");
        }
        visit(QStringLiteral("%1-个人设置").arg(index + 1, 2, 10, QLatin1Char('0')),
              [workspace, settings, first = pages.value(0).code] {
                  return testsupport::openWorkspacePage(*workspace, first) && settings();
              },
              {});
        // The focus ring on a row action of every page, last: keyboard use
        // changes how the kit shows focus, which the checks above must not see.
        index = 0;
        for (const auto& page : pages) {
            ++index;
            if (!testsupport::openWorkspacePage(*workspace, page.code)) {
                return fail(qPrintable(QStringLiteral("page %1 (%2) did not open").arg(page.label, page.code)));
            }
            settleLoading();
            const QString stem = QStringLiteral("%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(fileName(page.label));
            sweep::focusRingPictures(workspace->currentContent(), stem, [this](const QString& s) { bothLooks(s); });
        }
        std::printf("screenshot sweep: %d pictures of %lld pages and %d screens in %s (%.1f s)\n", pictures_,
                    static_cast<long long>(pages.size() + 1), screens_, qPrintable(folder_), clock.elapsed() / 1000.0);
        for (const QString& stray : strays_.found()) {
            faults_.append(QStringLiteral("shown as a window of its own before it had a parent: %1").arg(stray));
        }
        if (!faults_.isEmpty()) {
            std::fprintf(stderr, "screenshot sweep: %lld faults\n", static_cast<long long>(faults_.size()));
            for (const QString& fault : std::as_const(faults_)) {
                std::fprintf(stderr, "  %s\n", qPrintable(fault));
            }
            window_.reset();
            drainEvents();
            return 1;
        }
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
        if (!testsupport::trustDevCertificate()) {
            return false;
        }
        backend_.mount(server_);
        if (!sweep::addLongTexts(server_)) {
            return false;
        }

        const authentication::ClientConfiguration client{QStringLiteral("Corvane"), QStringLiteral("test"),
                                                         QStringLiteral("2.9.19+1"),
                                                         QString::fromStdString(server_.origin())};
        auto store = std::make_shared<authentication::SecureSessionStore>(client, secrets_, preferences_);
        const QString statement = QDir(statements_.path())
                                      .filePath(QStringLiteral("十二月对账单（含全部渠道、全部门店、全部收支类型的汇总明细）.csv"));
        QFile written(statement);
        if (!statements_.isValid() || !written.open(QIODevice::WriteOnly) ||
            written.write(sweep::longestImportStatement()) < 0) {
            return false;
        }
        written.close();
        app::CorvaneAppEnvironment environment{client, preferences_, nullptr,
                                               std::make_shared<sweep::SweepFileDialogs>(statement),
                                               app::registerModuleFeatures, app::makeWorkspacePage};
        window_ = std::make_unique<QMainWindow>();
        root_ = new app::CorvaneApp(store, nullptr, environment);
        window_->setCentralWidget(root_);
        window_->resize(1280, 720);
        // A caret that blinks would differ between two pictures of one screen.
        QApplication::setCursorFlashTime(0);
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

    QString look() const { return light() ? QStringLiteral("light") : QStringLiteral("dark"); }

    // Pictures of the screen as it is, then again after the moon/sun switch.
    void bothLooks(const QString& stem)
    {
        picture(stem + QLatin1Char('-') + look());
        toggleLook();
        picture(stem + QLatin1Char('-') + look());
    }

    void toggleLook()
    {
        // The rail's moon/sun switch; a page pushed over the workspace hides the rail.
        auto* toggle = window_->findChild<QAbstractButton*>(QStringLiteral("rail-theme"));
        if (toggle == nullptr) {
            faults_.append(QStringLiteral("the theme switch is missing"));
            return;
        }
        const bool before = light();
        toggle->click();
        // The new look comes with the next turns; the old one fades out over it.
        waitUntil([&] { return light() != before; }, std::chrono::seconds(2));
        waitUntil([] { return shownNamed(QStringLiteral("theme-cross-fade")) != nullptr; },
                  std::chrono::milliseconds(300));
        waitUntil([] { return shownNamed(QStringLiteral("theme-cross-fade")) == nullptr; }, std::chrono::seconds(2));
        drainEvents(std::chrono::milliseconds(100));
    }

    // What a screen's checks look at: the top dialog's card when one is open,
    // else the whole window.
    QWidget* scope() const
    {
        if (foundation::OverlayLayer* layer = topLayer()) {
            return layer->card() != nullptr ? layer->card() : layer;
        }
        return window_.get();
    }

    void checkFit(const QString& name)
    {
        for (const QString& problem : sweep::fitProblems(scope())) {
            faults_.append(QStringLiteral("%1: fit: %2").arg(name, problem));
        }
    }

    // The screen that is open: its picture and checks in this look, then the
    // picture and checks after the moon/sun switch, compared with the screen
    // opened afresh (`reopen`, after `close`) in the new look. Checks of other
    // kinds that look at every screen are called from here.
    void visit(const QString& stem, const std::function<bool()>& reopen, const std::function<void()>& close)
    {
        ++screens_;
        settleLoading();
        accessibility_.visit(window_.get(), stem);
        checkFit(stem + QLatin1Char('-') + look());
        picture(stem + QLatin1Char('-') + look());
        toggleLook();
        const QString name = stem + QLatin1Char('-') + look();
        checkFit(name);
        picture(name);
        compareWithFresh(name, reopen, close);
    }

    // The screen as it is now against the same screen opened afresh in this
    // look (`reopen`, after `close`): the theme check.
    void compareWithFresh(const QString& name, const std::function<bool()>& reopen, const std::function<void()>& close)
    {
        drainEvents(std::chrono::milliseconds(100));
        QWidget* area = scope();
        const QRect shown(area->mapTo(window_.get(), QPoint(0, 0)), area->size());
        QList<QRect> masks = sweep::selfChangingAreas(window_.get(), area);
        masks += focusRingBands();
        const QImage switched = window_->grab().toImage();
        if (close) {
            close();
        }
        if (!reopen) {
            return;
        }
        if (!reopen()) {
            // Not a fault of the screen: the sweep could not bring it back.
            std::fprintf(stderr, "screenshot sweep: %s could not be opened again to compare\n", qPrintable(name));
            return;
        }
        settleLoading();
        QWidget* freshArea = scope();
        masks += sweep::selfChangingAreas(window_.get(), freshArea);
        masks += focusRingBands();
        // Until the fresh screen stops changing: a part that loads without a
        // spinner (a selector's choices) may still come in.
        QImage fresh = window_->grab().toImage();
        for (int i = 0; i < 12; ++i) {
            drainEvents(std::chrono::milliseconds(150));
            const QImage again = window_->grab().toImage();
            if (again == fresh) {
                break;
            }
            fresh = again;
        }
        const QStringList differences = sweep::themeDifferences(switched, fresh, window_.get(), shown, masks);
        for (const QString& difference : differences) {
            faults_.append(QStringLiteral("%1: theme: %2").arg(name, difference));
        }
        if (!differences.isEmpty()) {
            switched.save(QDir(folder_).filePath(name + QStringLiteral("-switched.png")));
            fresh.save(QDir(folder_).filePath(name + QStringLiteral("-fresh.png")));
        }
    }

    // Where the focus ring is, is no matter of the look: the switch is
    // pressed by code, not by a pointer, so keys stay the last input (the
    // sign-in's) and the focus, kept where it was or moved on from the rail a
    // pushed page hides, has its ring, where a screen opened afresh puts the
    // focus elsewhere. The ring's band only, 2 px and its gap as drawn,
    // clipped to the window's edge.
    QList<QRect> focusRingBands() const
    {
        QList<QRect> out;
        for (const QWidget* ring : window_->findChildren<QWidget*>(QStringLiteral("keyboard-focus-ring"))) {
            if (!ring->isVisible()) {
                continue;
            }
            const QRect r = QRect(ring->mapTo(window_.get(), QPoint(0, 0)), ring->size()).intersected(window_->rect());
            constexpr int band = 5;
            out += {QRect(r.left(), r.top(), r.width(), band), QRect(r.left(), r.bottom() - band + 1, r.width(), band),
                    QRect(r.left(), r.top(), band, r.height()), QRect(r.right() - band + 1, r.top(), band, r.height())};
        }
        return out;
    }

    // Until no spinner turns and no placeholder of a part still loading shows
    // (a dialog's orders, a page's next rows), at most a few seconds.
    void settleLoading()
    {
        testsupport::settle(window_.get());
        waitUntil(
            [this] {
                for (const QWidget* w : window_->findChildren<QWidget*>()) {
                    if (w->objectName().endsWith(QLatin1String("-loading")) && w->isVisible()) {
                        return false;
                    }
                }
                return true;
            },
            std::chrono::seconds(4));
        drainEvents(std::chrono::milliseconds(150));
    }

    // Away from the page, so that opening it again builds it afresh.
    bool leavePage()
    {
        app::WorkspacePage* workspace = root_->state().workspace();
        workspace->visitSidebar(std::nullopt);
        return waitUntil([workspace] { return workspace->state().settingsShown(); });
    }

    // The top layer of the window's stack, or of a page's own stack (the
    // ledger's sheets) when the window's has none.
    foundation::OverlayLayer* topLayer() const
    {
        if (foundation::OverlayLayer* top = foundation::AppOverlayHost::of(root_->state().workspace())->top()) {
            return top;
        }
        for (auto* layer : window_->findChildren<foundation::OverlayLayer*>()) {
            if (layer->isVisible() && layer->isTop()) {
                return layer;
            }
        }
        return nullptr;
    }

    // Clicks `opener`; answers whether a dialog opened (or a page was pushed
    // over the workspace).
    bool openWith(QAbstractButton* opener)
    {
        const foundation::OverlayLayer* before = topLayer();
        if (opener == nullptr || !opener->isVisible() || !opener->isEnabled() ||
            (before != nullptr && !before->isAncestorOf(opener))) {
            return false;
        }
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        if (!waitUntil([this, before] {
                return topLayer() != before || (!insidePushed_ && shownNamed(QStringLiteral("workspace-pushed-back")));
            },
                       std::chrono::milliseconds(1500))) {
            // A menu it opened instead would take the next click.
            while (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
            return false;
        }
        testsupport::settle(window_.get());
        fillLongTexts();
        return true;
    }

    // What a dialog shows at its longest: the longest texts its fields take,
    // pasted as a user would, and the import handed the statement with the
    // longest message.
    void fillLongTexts()
    {
        QWidget* within = topLayer();
        if (within == nullptr) {
            return;
        }
        auto* reason = within->findChild<foundation::AppTextField*>(QStringLiteral("withdraw-reject-reason"));
        if (reason != nullptr && reason->lineEdit() != nullptr) {
            reason->lineEdit()->insert(QString::fromStdString(sweep::longRejectReason()));
            testsupport::settle(window_.get());
        }
        // The import, handed the statement with the longest message.
        if (auto* tile = within->findChild<QAbstractButton*>(QStringLiteral("finance-import-template"));
            tile != nullptr && tile->isVisible() && tile->isEnabled()) {
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
            waitUntil([within] {
                const auto* rows = within->findChild<QWidget*>(QStringLiteral("finance-import-issue-rows"));
                const auto* message = within->findChild<QWidget*>(QStringLiteral("finance-import-message"));
                return (rows != nullptr && rows->isVisible()) || (message != nullptr && message->isVisible());
            },
                      std::chrono::seconds(4));
            testsupport::settle(window_.get());
        }
    }

    // Closes the layers over `keep` (all of them without one).
    void closeDialogs(const QPointer<foundation::OverlayLayer>& keep = {})
    {
        // Esc closes the top layer; a dialog that opened another layer closes them in turn.
        for (int i = 0; i < 4 && topLayer() != nullptr && topLayer() != keep; ++i) {
            foundation::OverlayLayer* top = topLayer();
            QTest::keyClick(top, Qt::Key_Escape);
            waitUntil([this, top] { return topLayer() != top; }, std::chrono::milliseconds(800));
        }
        if (topLayer() != nullptr && topLayer() != keep) {
            foundation::closeAppDialog(topLayer());
        }
        if (keep || insidePushed_) {
            testsupport::settle(window_.get());
            return;
        }
        if (auto* back = qobject_cast<QAbstractButton*>(shownNamed(QStringLiteral("workspace-pushed-back")))) {
            QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
            waitUntil([] { return shownNamed(QStringLiteral("workspace-pushed-back")) == nullptr; });
        }
        testsupport::settle(window_.get());
    }

    // Clicks `opener`; when a dialog opens, visits it, then the dialogs its
    // own buttons named in `nested` open over it, and closes it again.
    void tryDialog(QAbstractButton* opener, const QString& stem, const QStringList& nested = {})
    {
        if (opener == nullptr) {
            return;
        }
        const QString label = fileName(opener->text().isEmpty() ? opener->objectName() : opener->text());
        const QPointer<QAbstractButton> guarded(opener);
        const QPointer<foundation::OverlayLayer> under(topLayer());
        if (!openWith(opener)) {
            return;
        }
        const QString name = stem + QStringLiteral("-") + label;
        visit(name, [this, guarded] { return guarded && openWith(guarded); }, [this, under] { closeDialogs(under); });
        int n = 0;
        for (const QString& key : nested) {
            QWidget* within = topLayer();
            const auto found = within != nullptr ? within->findChildren<QAbstractButton*>(
                                                       QRegularExpression(QStringLiteral("^%1$").arg(key)))
                                                 : QList<QAbstractButton*>();
            const auto shown = std::find_if(found.begin(), found.end(),
                                            [](const QAbstractButton* b) { return b->isVisible() && b->isEnabled(); });
            if (shown != found.end()) {
                tryDialog(*shown, QStringLiteral("%1-dialog%2").arg(name).arg(++n));
            }
        }
        // A tree table with its first node expanded: the rows come in under a
        // header that must keep its columns.
        // Expanded after a look switch too: the columns then take new widths
        // under a header that was restyled before.
        if (expandFirstNode()) {
            auto reopen = [this, guarded] { return guarded && openWith(guarded) && expandFirstNode(); };
            auto close = [this, under] { closeDialogs(under); };
            visit(name + QStringLiteral("-展开"), reopen, close);
            closeDialogs(under);
            if (reopen()) {
                collapseFirstNode();
                toggleLook();
                if (expandFirstNode()) {
                    const QString switched = name + QStringLiteral("-切换后展开-") + look();
                    ++screens_;
                    settleLoading();
                    checkFit(switched);
                    picture(switched);
                    compareWithFresh(switched, reopen, close);
                }
            }
        }
        closeDialogs(under);
    }

    bool collapseFirstNode() { return expandFirstNode(); }

    // Clicks the first expandable node of the top dialog's tree table (which
    // expands it, or collapses it again); answers whether there was one.
    bool expandFirstNode()
    {
        QWidget* within = topLayer();
        if (within == nullptr) {
            return false;
        }
        for (QWidget* node : within->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^module-expand-")))) {
            if (node->isVisible()) {
                QTest::mouseClick(node, Qt::LeftButton, {}, node->rect().center());
                testsupport::settle(window_.get());
                return true;
            }
        }
        return false;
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
        dialogsIn(workspace->currentContent(), stem);
    }

    void dialogsIn(QWidget* content, const QString& stem)
    {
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
        // Openers that live outside a toolbar: the ledger's entry sheets and
        // filters, its first flow's detail and the year's targets.
        for (const char* name : {"finance-income-add", "finance-expense-add", "finance-income-filter",
                                 "finance-expense-filter", "finance-target-open"}) {
            add(content->findChild<QAbstractButton*>(QString::fromLatin1(name)));
        }
        for (auto* flow : content->findChildren<QAbstractButton*>(
                 QRegularExpression(QStringLiteral("^finance-flow-\\d+$")))) {
            add(flow);
            break;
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
                // The entry sheet's statement import opens over it, and a
                // withdraw request's rejection over the requests.
                tryDialog(opener, QStringLiteral("%1-dialog%2").arg(stem).arg(++n),
                          {QStringLiteral("finance-import"), QStringLiteral("withdraw-request-reject-\\d+")});
            }
        }
    }

    // The other tabs of a page's title row (部门职位: 职位; Plimo: 降级链配置),
    // each with its own dialogs.
    void tabsOf(app::WorkspacePage* workspace, const QString& stem, const std::function<bool()>& openPage)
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
            const int count = tabs->count();
            for (int i = 1; i < count; ++i) {
                auto select = [this, workspace, i] {
                    auto* shown = currentTabs(workspace);
                    if (shown == nullptr || i >= shown->count()) {
                        return false;
                    }
                    QTest::mouseClick(shown->segment(i), Qt::LeftButton);
                    waitUntil([&] { return currentTabs(workspace) != nullptr && currentTabs(workspace)->selectedIndex() == i; });
                    testsupport::settle(window_.get());
                    return true;
                };
                auto* shown = currentTabs(workspace);
                if (shown == nullptr || !select()) {
                    break;
                }
                const QString tabStem = QStringLiteral("%1-%2").arg(stem, fileName(currentTabs(workspace)->segment(i)->text()));
                visit(tabStem, [this, openPage, select] { return leavePage() && openPage() && select(); }, {});
                dialogsOf(workspace, tabStem);
            }
            break;
        }
    }

    // The pages a page opens over itself (the ledger's category management
    // and channel accounts, with the statement sync in an account's editor).
    void pushedOf(app::WorkspacePage* workspace, const QString& stem)
    {
        static const QList<std::pair<QString, QString>> pushed{
            {QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT"), QStringLiteral("分类管理")},
            {QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT"), QStringLiteral("渠道账户")}};
        if (workspace->state().currentPage() != QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW")) {
            return;
        }
        for (const auto& [code, label] : pushed) {
            auto open = [this, workspace, code] {
                QCoro::connect(workspace->openModule(code), workspace, [] {});
                const bool shown = waitUntil([&code] { return shownNamed(QStringLiteral("workspace-pushed-") + code); });
                testsupport::settle(window_.get());
                return shown;
            };
            auto back = [this] {
                if (auto* button = qobject_cast<QAbstractButton*>(shownNamed(QStringLiteral("workspace-pushed-back")))) {
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                    waitUntil([] { return shownNamed(QStringLiteral("workspace-pushed-back")) == nullptr; });
                }
                testsupport::settle(window_.get());
            };
            if (!open()) {
                faults_.append(QStringLiteral("%1-%2: the page did not open").arg(stem, label));
                continue;
            }
            const QString pushedStem = QStringLiteral("%1-%2").arg(stem, label);
            visit(pushedStem, open, back);
            insidePushed_ = true;
            dialogsIn(shownNamed(QStringLiteral("workspace-pushed-") + code), pushedStem);
            insidePushed_ = false;
            back();
        }
    }

    // The title row's tabs of the page shown now (部门职位: 职位; Plimo: 降级链配置).
    static foundation::SegmentedTabs* currentTabs(app::WorkspacePage* workspace)
    {
        QWidget* content = workspace->currentContent();
        if (content == nullptr) {
            return nullptr;
        }
        for (auto* tabs : content->findChildren<foundation::SegmentedTabs*>()) {
            const QWidget* header = tabs->parentWidget();
            while (header != nullptr && header->objectName() != QStringLiteral("work-panel-header")) {
                header = header->parentWidget();
            }
            if (header != nullptr && tabs->isVisible()) {
                return tabs;
            }
        }
        return nullptr;
    }

    QString folder_;
    QTemporaryDir statements_;
    testsupport::LoopbackServer server_{testsupport::TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}};
    testsupport::DevBackend backend_;
    std::shared_ptr<authentication::MemorySecretStorage> secrets_ =
        std::make_shared<authentication::MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences_ = std::make_shared<foundation::MemoryPreferences>();
    std::unique_ptr<QMainWindow> window_;
    app::CorvaneApp* root_ = nullptr;
    int pictures_ = 0;
    AccessibilitySweep accessibility_{folder_};
    int screens_ = 0;
    bool insidePushed_ = false;  // dialogs of a page pushed over the workspace
    QStringList faults_;
    sweep::StrayWindows strays_;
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
