/*
 * Runs the real page against a loopback server, so a click travels through the view models, the
 * repository and the HTTP client and comes back as a redraw. SetUp logs in and shows an empty
 * window; a test then calls open() to build the page, and the other helpers rely on that. Results
 * arrive on later turns of the event loop, which is why the helpers wait for a visible state
 * before they act. Dialogs, password prompts and toasts are searched for under the toast host, the
 * window's outermost widget.
 */
#pragma once

// The Plimo management page in a window over the development backend,
// signed in as the demo account, with helpers that act as a user would.

#include "projects/data/plimo_configuration_repository.h"
#include "projects/ui/plimo_configuration_editor.h"
#include "projects/ui/plimo_configuration_view.h"
#include "projects/ui/plimo_management_page.h"
#include "projects/ui/plimo_model_price_section.h"

#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/dialog_controls.h"

#include "foundation/core/api_client.h"
#include "foundation/core/app_time.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/dev_backend.h"
#include "support/dev_backend_projects.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace plimoui {

using namespace projects;
using testsupport::waitUntil;

// Directory for the screenshots, taken from the environment with /tmp as the fallback. The
// pictures are meant for looking at; no test compares them.
inline QString grabDir()
{
    return qEnvironmentVariable("CORVANE_GRAB_DIR", QStringLiteral("/tmp"));
}

// Holds one server, client and window per test. A failed ASSERT inside a helper returns from that
// helper alone, and the calling test carries on.
class PlimoPageTest : public ::testing::Test {
protected:
    // Declared first because the client below reads its origin while being constructed. The
    // repository refers to the client in turn, so the order of these members matters.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemotePlimoConfigurationRepository repository{api};
    foundation::AppToastHost toasts;
    QWidget* holder = nullptr;
    // Null until open(), and deleted in TearDown while the repository it was given still exists.
    PlimoManagementPage* page = nullptr;
    // Beijing time 2026-12-01 08:00.
    foundation::Instant now = foundation::AppTime::parseInstant(QStringLiteral("2026-12-01T00:00:00.000Z"));

    void SetUp() override
    {
        testsupport::setDevPlimoPublishing(true);
        // Routes have to be in place before the login request that follows. The token from the
        // answer then goes to the client that the repository uses.
        backend.mount(server);
        const auto data = testsupport::runTask(api.request(
            QStringLiteral("POST"), QStringLiteral("/auth/login"),
            foundation::Json{{"account", testsupport::DevBackend::kDemoAccount},
                             {"password", testsupport::DevBackend::kDefaultDemoPassword}}));
        api.setToken(QString::fromStdString(data["access_token"].get<std::string>()));
        holder = new QWidget;
        new QVBoxLayout(holder);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        toasts.setChild(holder);
        toasts.resize(1400, 900);
        toasts.show();
    }

    void TearDown() override
    {
        testsupport::setDevPlimoPublishing(true);
        // Deleting null does nothing, so a test that never opened the page passes through here as
        // well.
        delete page;
        testsupport::drainEvents();
    }

    // Builds the page with the fixture's clock, so "now" is the same in each run. Returns once
    // both lists have loaded and the table has rows, so a test may use either tab at once.
    void open(bool canWrite = true)
    {
        page = new PlimoManagementPage(repository, true, canWrite, new QLabel(QStringLiteral("开发管理:Plimo")),
                                       [this] { return now; });
        holder->layout()->addWidget(page);
        ASSERT_TRUE(waitUntil([this] { return loaded(PlimoConfigurationKind::models); }));
        ASSERT_TRUE(waitUntil([this] { return loaded(PlimoConfigurationKind::chains); }));
        ASSERT_TRUE(waitUntil([this] { return table() != nullptr && table()->params().rowCount > 0; }));
    }
    // Data alone is not enough, since a list may hold its old items while it loads again or a
    // change is being saved.
    bool loaded(PlimoConfigurationKind kind) const
    {
        auto* vm = page->viewModel(kind);
        return vm->data().has_value() && !vm->loading() && !vm->mutating();
    }
    // Waits until the table has as many rows as the view model has items. The view model switches
    // ahead of the drawn table, and reading cells earlier could hit the previous tab.
    void showTab(PlimoConfigurationKind kind)
    {
        QTest::mouseClick(page->tabs()->segment(kind == PlimoConfigurationKind::models ? 0 : 1), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return page->view() && page->view()->viewModel().kind() == kind && table() != nullptr &&
                   table()->params().rowCount == static_cast<int>(page->viewModel(kind)->items().size());
        }));
    }
    PlimoConfigurationView* view() const { return page->view(); }
    foundation::ManagementTable* table() const { return view()->table(); }
    // The row of the item named `name` on the shown page.
    int rowOf(const QString& name) const
    {
        const auto items = view()->viewModel().items();
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].name() == name) {
                return i;
            }
        }
        return -1;
    }
    QWidget* rowButton(int row, const QString& key) const
    {
        // The buttons sit in the last column, which is 8 for models and 3 for chains.
        QWidget* cell = table()->cellWidget(row, view()->viewModel().kind() == PlimoConfigurationKind::models ? 8 : 3);
        return cell != nullptr ? cell->findChild<QWidget*>(key) : nullptr;
    }
    // Clicks the row's button once the screen has drawn the list's latest state.
    void clickRow(int row, const QString& key)
    {
        ASSERT_TRUE(waitUntil([&] {
            QWidget* button = rowButton(row, key);
            return button != nullptr && button->isEnabled() && button->isVisible();
        })) << key.toStdString();
        // Looked up again after the wait, as a redraw may have replaced the button.
        click(rowButton(row, key));
    }
    static void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QPointer<QWidget> guard(widget);
        // Redraws come on the turn after a change: wait for the control to be enabled.
        ASSERT_TRUE(waitUntil([&] { return guard && guard->isEnabled() && guard->isVisible(); })) << widget->objectName().toStdString();
        // Hits the middle of the widget, then runs pending events so that direct effects are
        // visible to the caller.
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        testsupport::drainEvents();
    }
    // Null while no prompt is open, which tests use as proof that no password was asked for.
    QLineEdit* passwordField() const
    {
        return toasts.findChild<QLineEdit*>(QStringLiteral("admin-password-field"));
    }
    // Types the accepted password unless given another, and confirms with Return. What the server
    // makes of it arrives later, so callers wait for a toast or a state.
    void enterPassword(const QString& password = QString::fromLatin1(testsupport::kDevPlimoAdminPassword))
    {
        ASSERT_TRUE(waitUntil([this] { return passwordField() != nullptr && passwordField()->isVisible(); }));
        QTest::keyClicks(passwordField(), password);
        QTest::keyClick(passwordField(), Qt::Key_Return);
        testsupport::drainEvents();
    }
    void dismissPassword()
    {
        ASSERT_TRUE(waitUntil([this] { return passwordField() != nullptr && passwordField()->isVisible(); }));
        QTest::keyClick(passwordField(), Qt::Key_Escape);
        testsupport::drainEvents();
    }
    std::optional<std::pair<QString, QString>> toast() const
    {
        if (foundation::AppToast* shown = toasts.current()) {
            return std::pair{shown->message(), shown->type()};
        }
        return std::nullopt;
    }
    // Waits for this exact message and type. An empty optional equals no pair, so having no toast
    // yet simply means waiting on.
    bool toastIs(const QString& message, const QString& type) const
    {
        return waitUntil([&] { return toast() == std::pair{message, type}; });
    }
    // Null once the dialog is closed, which tests wait for after saving. The view model behind the
    // form is reached as editor()->editor().
    PlimoConfigurationEditor* editor() const
    {
        return toasts.findChild<PlimoConfigurationEditor*>(QStringLiteral("plimo-configuration-editor"));
    }
    // Also finds hidden widgets, so a test that cares about what the user sees has to check
    // isVisible() too.
    template <typename T = QWidget>
    T* inEditor(const QString& name) const
    {
        return editor() != nullptr ? editor()->findChild<T*>(name) : nullptr;
    }
    // Adds to the text already there instead of replacing it: "2" typed into a field holding "1"
    // gives "12". Works for single-line and multi-line fields by taking whichever input the field
    // has.
    void typeInto(const QString& fieldName, const QString& text)
    {
        auto* field = inEditor<foundation::AppTextField>(fieldName);
        ASSERT_NE(field, nullptr) << fieldName.toStdString();
        QWidget* input = field->lineEdit() != nullptr ? static_cast<QWidget*>(field->lineEdit())
                                                      : static_cast<QWidget*>(field->textEdit());
        input->setFocus();
        QTest::keyClicks(input, text);
        testsupport::drainEvents();
    }
    // The item must be on the shown page of the current tab. The dialog appears before its data,
    // so the two are awaited in turn.
    void openEditorOf(const QString& name)
    {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        clickRow(row, QStringLiteral("row-edit"));
        ASSERT_TRUE(waitUntil([this] { return editor() != nullptr && editor()->isVisible(); }));
        ASSERT_TRUE(waitUntil([this] { return editor()->editor()->data().has_value(); }));
        testsupport::drainEvents();
    }
    // Lets 60 ms of events pass so the drawing can settle, then saves the whole window. The name
    // "models-light" becomes plimo-models-light.png.
    void grab(const QString& name)
    {
        testsupport::drainEvents(std::chrono::milliseconds(60));
        toasts.grab().save(grabDir() + QStringLiteral("/plimo-") + name + QStringLiteral(".png"));
    }
};

} // namespace plimoui
