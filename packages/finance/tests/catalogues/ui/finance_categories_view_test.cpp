// The category screen, its icon selectors and its drawer, driven as a user
// would against the development backend's data.

#include "finance/ui/catalogues/finance_categories_view.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/catalogues/icon_selector.h"

#include "foundation/core/api_client.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include "png_bytes.h"
using testsupport::runTask;

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace finance;
using foundation::Json;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Returns the first visible match and skips hidden widgets of the same name. Null therefore means
// "not on screen", not "does not exist", and the tests use it both to wait for the drawer and to
// see it go. `root` itself is not searched.
QWidget* find(QWidget* root, const QString& name)
{
    for (auto* w : root->findChildren<QWidget*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Null covers both a missing widget and one of another type. The `dynamic_cast` also works for
// class templates such as `AppDropdownField<QString>`, which cannot carry their own `Q_OBJECT`.
template <typename T>
T* findAs(QWidget* root, const QString& name)
{
    return dynamic_cast<T*>(find(root, name));
}

// Sends the event straight to `widget` with no hit testing, so the position may lie outside it.
// `button` is the one that changed and `buttons` the state after the event: a left press passes
// left for both, a move none and left, a release left and none.
void mouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses at `from`, moves in steps to `to` and releases there, all in `widget`'s coordinates.
void dragWithin(QWidget* widget, QPointF from, QPointF to)
{
    mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Step 6 lands exactly on `to`, so the release happens where the last move ended. From x = 32
    // to x = 176 the moves are 24 pixels apart: 56, 80 and so on up to 176.
    for (int i = 1; i <= 6; ++i) {
        mouse(widget, QEvent::MouseMove, from + (to - from) * (i / 6.0), Qt::NoButton, Qt::LeftButton);
    }
    mouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Types any text, Chinese included, as one key press per character.
void typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        // The character travels in the event's text, which is what a line edit inserts, so no key
        // code is needed for it. The loop runs over UTF-16 units, so a character outside the basic
        // plane would arrive as two presses.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

QByteArray pngBytes(QColor color) { return finance::testing::solidPng(QSize(48, 48), color, QImage::Format_ARGB32); }

// Runs the real view, model, repository and client against a loopback server. The members are
// built in declaration order and each rests on earlier ones: the client needs the server's origin,
// the repository the client, and the catalogue the repository. Tests call `open()` first, since
// the model, the window and the view do not exist before it.
class CategoriesViewTest : public ::testing::Test {
protected:
    CategoriesViewTest()
    {
        // The backend is mounted before signing in, because `api` already points at this server.
        backend.mount(server);
        testsupport::signInAsDemo(api);
    }

    ~CategoriesViewTest() override
    {
        // The window goes first because the view inside it works on a raw pointer to the model.
        // The model is then disposed while the catalogue it points to is still usable, and the
        // catalogue comes last. The model is null if a test never opened the screen.
        window.reset();
        if (model) {
            model->dispose();
        }
        catalog.dispose();
    }

    void open(bool canEdit, bool dark = false)
    {
        // The last argument replaces the file dialog: it counts the call in `picks` and at once
        // returns a plain 48 by 48 PNG, so an upload needs no user.
        model = std::make_unique<FinanceCategoriesViewModel>(
            repository, canEdit, &catalog, [this]() -> QCoro::Task<std::optional<foundation::PickedFile>> {
                ++picks;
                co_return foundation::PickedFile{QStringLiteral("新图标.png"), pngBytes(QColor(0x22, 0x88, 0x66))};
            });
        auto host = std::make_unique<foundation::AppToastHost>();
        // The raw pointer is taken before `host` moves into `window`; afterwards both refer to the
        // same widget, so `toasts` is valid as long as the window is.
        toasts = host.get();
        view = new FinanceCategoriesView(model.get(), new QLabel(QStringLiteral("分类管理")));
        host->setChild(view);
        window = std::move(host);
        if (dark) {
            foundation::WorkspaceAppearance(false).applyTo(window.get());
        }
        window->resize(1280, 820);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoro::connect(model->refresh(), model.get(), [] {});
        // Both conditions are needed: `loading()` alone could be false before anything has
        // arrived. The drain that follows lets the view take in the loaded data before a test
        // looks at its rows.
        ASSERT_TRUE(waitUntil([this] { return model->data().has_value() && !model->loading(); }));
        drainEvents();
    }

    // Dereferences both the loaded data and the lookup, so it may be used only after `open()` and
    // for a code that exists. Where a category may be missing, the tests ask
    // `model->data()->byCode()` directly.
    FinanceCategory byCode(const char* code) const { return *model->data()->byCode(QString::fromLatin1(code)); }
    QString rowId(const char* code) const { return byCode(code).id.value(); }
    // Searches the rows the view currently lists, so a category under a collapsed parent gives -1
    // just as a deleted one does.
    int rowOf(const char* code) const
    {
        const auto& rows = view->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].first.code == QString::fromLatin1(code)) {
                return i;
            }
        }
        return -1;
    }

    // Shows only that nothing is running at this moment, not that a request succeeded; callers
    // check the outcome themselves.
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([this] { return !model->loading() && !model->mutating(); }));
        drainEvents();
    }

    // The category's own row must already be showing, so parents are expanded before children:
    // PLIMO first, then PLIMO_USER_PAYMENT.
    void expand(const char* code)
    {
        auto* button = findAs<QAbstractButton>(window.get(), QStringLiteral("category-expand-") + rowId(code));
        ASSERT_NE(button, nullptr) << code;
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    }

    IconSelector* openIconMenu(const QString& trigger)
    {
        auto* button = findAs<QAbstractButton>(window.get(), trigger);
        // `ASSERT_*` needs a function returning void, so a missing button is recorded with
        // `EXPECT_NE` and handed to the caller as null, which the tests then assert on.
        EXPECT_NE(button, nullptr);
        if (button == nullptr) {
            return nullptr;
        }
        // The trigger is a direct child of its selector, so the parent is the object that owns the
        // menu.
        auto* selector = qobject_cast<IconSelector*>(button->parentWidget());
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([selector] { return selector->menu() != nullptr && selector->menu()->isVisible(); }));
        drainEvents();
        return selector;
    }

    // The menu must have been opened, since `menu()` is dereferenced. Null means that the icon has
    // no tile.
    QWidget* tile(IconSelector* selector, const QString& id)
    {
        return selector->menu()->findChild<QWidget*>(QStringLiteral("finance-icon-option-") + id);
    }

    // Gives an empty string for no host, no toast or a hidden toast, so waiting for a given text
    // also waits until it is visible.
    QString toast() const
    {
        const auto* current = toasts != nullptr ? toasts->current() : nullptr;
        return current != nullptr && current->isVisible() ? current->message() : QString();
    }

    // Counts the matching requests since the server started, not since the last call.
    std::size_t sent(const std::string& method, const std::string& path) const
    {
        return server.requestsTo(method, path).size();
    }

    void grab(QWidget* what, const QString& name)
    {
        // Pictures are written only if the variable names a directory. An ordinary run skips both
        // the saving and the 300 ms wait.
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            drainEvents(std::chrono::milliseconds(300));
            what->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
        }
    }

    // The window with the open icon menu drawn over it where it stands.
    void grabWithMenu(IconSelector* selector, const QString& name)
    {
        if (!qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            return;
        }
        drainEvents(std::chrono::milliseconds(400));
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        // The menu's position is in screen coordinates and has to be mapped into the window before
        // its picture is drawn there.
        painter.drawPixmap(window->mapFromGlobal(selector->menu()->pos()), selector->menu()->grab());
        // The painter has to let go of the pixmap before it is saved.
        painter.end();
        picture.save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
    }

    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    std::unique_ptr<FinanceCategoriesViewModel> model;
    std::unique_ptr<QWidget> window;
    foundation::AppToastHost* toasts = nullptr;
    FinanceCategoriesView* view = nullptr;
    int picks = 0;
};

} // namespace

TEST_F(CategoriesViewTest, ShowsTheTopLevelFirstAndExpandsBranchesThatSurviveReloads)
{
    open(true);
    // Only the top level is listed at first; children become rows when their branch is expanded.
    EXPECT_EQ(view->rows().size(), 5);
    EXPECT_EQ(view->table()->params().headers.size(), 5);
    const double narrow = view->table()->params().columns[0].minWidth;
    EXPECT_EQ(narrow, 120);
    expand("PLIMO");
    expand("PLIMO_USER_PAYMENT");
    // Showing rows down to depth 2 raises the first column's minimum by 32, here from 120 to 152,
    // to leave room for the indentation.
    EXPECT_EQ(view->table()->params().columns[0].minWidth, narrow + 32);
    const int payment = rowOf("PLIMO_USER_PAYMENT");
    // The second half of a row is its depth: 0 at the top, 1 for a child of PLIMO and 2 for the
    // grandchild, which directly follows its parent.
    EXPECT_EQ(view->rows()[payment].second, 1);
    EXPECT_EQ(view->rows()[payment + 1].first.code, QStringLiteral("PLIMO_PAYMENT_VIP"));
    EXPECT_EQ(view->rows()[payment + 1].second, 2);
    QCoro::connect(model->refresh(), model.get(), [] {});
    waitIdle();
    // This row is listed only while both PLIMO and PLIMO_USER_PAYMENT are expanded, so finding it
    // after the second refresh proves that both kept their state.
    EXPECT_GE(rowOf("PLIMO_PAYMENT_VIP"), 0);
    grab(window.get(), QStringLiteral("finance-categories-light"));
}

TEST_F(CategoriesViewTest, ADarkScreenWithTheDrawerOpen)
{
    open(true, true);
    // PLIMO has to be expanded because the edit button clicked further down belongs to one of its
    // children.
    expand("PLIMO");
    expand("DEVELOP");
    grab(window.get(), QStringLiteral("finance-categories-dark"));
    IconSelector* selector = openIconMenu(QStringLiteral("category-icon-picker-") + rowId("OTHER"));
    ASSERT_NE(selector, nullptr);
    grabWithMenu(selector, QStringLiteral("finance-icon-menu-dark"));
    // The menu is closed before the click on the row's edit button, so that the drawer opens
    // without it.
    selector->closeMenu();
    drainEvents();
    QTest::mouseClick(findAs<QAbstractButton>(window.get(), QStringLiteral("category-edit-") + rowId("PLIMO_USER_REFUND")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("finance-category-drawer")) != nullptr; }));
    grab(window.get(), QStringLiteral("finance-category-drawer-dark"));
}

TEST_F(CategoriesViewTest, AReaderSeesFourColumnsNoDrawerAndNoDragging)
{
    open(false);
    // A reader lacks one of the five columns an editor gets, and the create button and icon
    // triggers are absent rather than disabled.
    EXPECT_EQ(view->table()->params().headers.size(), 4);
    EXPECT_FALSE(view->table()->params().reorderEnabled);
    EXPECT_EQ(find(window.get(), QStringLiteral("finance-category-create")), nullptr);
    EXPECT_EQ(find(window.get(), QStringLiteral("category-icon-picker-") + rowId("PLIMO")), nullptr);
    auto* cell = find(window.get(), QStringLiteral("category-icon-") + rowId("INTEREST"));
    ASSERT_NE(cell, nullptr);
    bool showsNone = false;
    // The cell may hold several values, so one visible value reading "无" (none) is enough.
    for (auto* w : cell->findChildren<foundation::TableValue*>()) {
        showsNone = showsNone || (w->isVisible() && w->valueLine()->fullText() == QStringLiteral("无"));
    }
    EXPECT_TRUE(showsNone);
}

TEST_F(CategoriesViewTest, DragsACategoryAmongItsSiblingsButNotOntoAnotherParent)
{
    open(true);
    expand("PLIMO");
    auto* table = view->table();
    // The indices are read once, after expanding. They still hold for the second drag because the
    // first is refused and moves nothing.
    const int refund = rowOf("PLIMO_USER_REFUND");
    const int payment = rowOf("PLIMO_USER_PAYMENT");
    const int develop = rowOf("DEVELOP");
    const auto dragRow = [table](int from, int to) {
        QWidget* row = table->rowWidget(from);
        QWidget* target = table->rowWidget(to);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(target, nullptr);
        const QPointF start(60, row->height() / 2.0);
        // All events of a drag go to the row where it began, so the target's centre is converted
        // through screen coordinates into that row's own.
        const QPointF end = row->mapFromGlobal(target->mapToGlobal(QPointF(60, target->height() / 2.0)));
        dragWithin(row, start, end);
    };
    dragRow(refund, develop);  // another parent: refused by the table
    drainEvents();
    // A refused drop must not reach the server. This zero also makes the count of 1 below belong
    // to the second drag alone.
    EXPECT_EQ(sent("PUT", "/api/finance/categories/order"), 0u);
    dragRow(refund, payment);
    waitIdle();
    EXPECT_EQ(sent("PUT", "/api/finance/categories/order"), 1u);
    // Dropping the refund row on the payment row puts it in front of that row.
    EXPECT_LT(rowOf("PLIMO_USER_REFUND"), rowOf("PLIMO_USER_PAYMENT"));
}

TEST_F(CategoriesViewTest, ChoosingAnIconInARowSavesItAndAnIconInUseCannotBeArmed)
{
    open(true);
    const QString other = rowId("OTHER");
    IconSelector* selector = openIconMenu(QStringLiteral("category-icon-picker-") + other);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->menu()->block()->width(), IconSelector::blockWidth(13));  // 12 icons and the upload tile
    // 424 is six 64-pixel tiles with five 8-pixel gaps (384 + 40), so a seventh tile starts a new
    // line instead of widening the block. A single tile has no gap and gives 64.
    EXPECT_EQ(IconSelector::blockWidth(7), 424);
    EXPECT_EQ(IconSelector::blockWidth(1), 64);
    QWidget* used = tile(selector, catalog.icons()[0].id.value());
    ASSERT_NE(used, nullptr);
    // A right click arms an icon for deletion. This one is used by a category, so a toast explains
    // the refusal and no delete button appears on its tile.
    mouse(used, QEvent::MouseButtonPress, QPointF(30, 30), Qt::RightButton, Qt::RightButton);
    mouse(used, QEvent::MouseButtonRelease, QPointF(30, 30), Qt::RightButton, Qt::NoButton);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("该图标正在被收支分类使用，不能删除"); }));
    EXPECT_EQ(selector->menu()->findChild<QWidget*>(QStringLiteral("finance-icon-delete-") +
                                                    catalog.icons()[0].id.value()),
              nullptr);

    // Copied by value, so it remains valid for the final comparison whatever happens to the list
    // during the save.
    const DomainId chosen = catalog.icons()[3].id;
    QWidget* choice = tile(selector, chosen.value());
    mouse(choice, QEvent::MouseButtonPress, QPointF(30, 30), Qt::LeftButton, Qt::LeftButton);
    mouse(choice, QEvent::MouseButtonRelease, QPointF(30, 30), Qt::LeftButton, Qt::NoButton);
    // The menu is hidden by the release itself, before the save has finished, so only the new icon
    // has to be waited for.
    EXPECT_FALSE(selector->menu()->isVisible());
    waitIdle();
    EXPECT_EQ(byCode("OTHER").iconAssetId, chosen);
}

TEST_F(CategoriesViewTest, DragsAnIconTwoSlotsAndADropInTheGapTakesTheNearerTile)
{
    open(true);
    // The ids are copied up front because the drags reorder the catalogue that they are compared
    // with.
    const QStringList before = [this] {
        QStringList ids;
        for (const auto& e : catalog.icons()) {
            ids.append(e.id.value());
        }
        return ids;
    }();
    IconSelector* selector = openIconMenu(QStringLiteral("category-icon-picker-") + rowId("OTHER"));
    ASSERT_NE(selector, nullptr);
    QWidget* block = selector->menu()->block();
    dragWithin(block, QPointF(32, 32), QPointF(2 * 72 + 32, 32));  // tile 0 onto slot 2
    ASSERT_TRUE(waitUntil([this, &before] { return catalog.icons()[2].id.value() == before[0]; }));
    // The two tiles passed over each move one place to the left: A, B, C becomes B, C, A.
    EXPECT_EQ(catalog.icons()[0].id.value(), before[1]);
    EXPECT_EQ(catalog.icons()[1].id.value(), before[2]);
    ASSERT_TRUE(waitUntil([this] { return !catalog.icons().isEmpty(); }));
    drainEvents(std::chrono::milliseconds(50));

    // x = 70 lies in the gap after tile 0, nearer tile 1.
    dragWithin(block, QPointF(2 * 72 + 32, 32), QPointF(70, 32));
    // Tile 0 ends at x = 64 and tile 1 begins at 72, so 70 is 6 pixels from one and 2 from the
    // other. The icon lands in slot 1, turning B, C, A into B, A, C.
    ASSERT_TRUE(waitUntil([this, &before] { return catalog.icons()[1].id.value() == before[0]; }));
    // Outside every tile: nothing changes.
    const auto order = catalog.icons();
    // The drop lies 40 pixels beyond the right edge, where there is no slot to take.
    dragWithin(block, QPointF(32, 32), QPointF(block->width() + 40, 200));
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(catalog.icons(), order);
    // A drop that changes nothing must still end the drag, or the block would go on treating the
    // tile as held.
    EXPECT_FALSE(selector->dragIndex().has_value());
}

TEST_F(CategoriesViewTest, TheDrawerUploadsArmsAndDeletesAnIconAndChecksTheCode)
{
    open(true);
    QTest::mouseClick(findAs<QAbstractButton>(window.get(), QStringLiteral("finance-category-create")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("finance-category-drawer")) != nullptr; }));
    drainEvents(std::chrono::milliseconds(300));
    auto* drawer = findAs<CategoryDrawer>(window.get(), QStringLiteral("finance-category-drawer"));
    ASSERT_NE(drawer, nullptr);

    // Upload through the fake picker: the new icon is chosen in the drawer.
    IconSelector* selector = openIconMenu(QStringLiteral("finance-icon-picker"));
    ASSERT_NE(selector, nullptr);
    auto* upload = selector->menu()->findChild<QWidget*>(QStringLiteral("finance-icon-upload"));
    ASSERT_NE(upload, nullptr);
    // The press alone starts the upload; no release is sent.
    mouse(upload, QEvent::MouseButtonPress, QPointF(30, 30), Qt::LeftButton, Qt::LeftButton);
    // The selection must be set and the upload finished, since either one alone could be seen
    // halfway through.
    ASSERT_TRUE(waitUntil(
        [drawer] { return drawer->selection()->selectedId().has_value() && !drawer->selection()->uploading(); }));
    drainEvents();
    EXPECT_EQ(picks, 1);
    // Kept as a copy because deleting the icon below clears the drawer's selection.
    const DomainId uploaded = *drawer->selection()->selectedId();
    // A new icon goes to the front of the catalogue.
    EXPECT_EQ(catalog.icons().first().id, uploaded);

    // Arm it with a right click and confirm.
    selector = openIconMenu(QStringLiteral("finance-icon-picker"));
    // No category has been saved with this icon yet, so unlike an icon in use it can be armed and
    // deleted.
    QWidget* fresh = tile(selector, uploaded.value());
    mouse(fresh, QEvent::MouseButtonPress, QPointF(30, 30), Qt::RightButton, Qt::RightButton);
    drainEvents();
    auto* confirm = selector->menu()->findChild<foundation::AppButton*>(QStringLiteral("finance-icon-delete-confirm"));
    ASSERT_NE(confirm, nullptr);
    grabWithMenu(selector, QStringLiteral("finance-icon-menu-armed-light"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The catalogue no longer having a URL for the id is the sign that the deletion went through;
    // the drawer must then drop its selection as well.
    ASSERT_TRUE(waitUntil([this, uploaded] { return !catalog.url(uploaded).has_value(); }));
    EXPECT_EQ(drawer->selection()->selectedId(), std::nullopt);
    selector->closeMenu();

    // The code rule and the save button.
    auto* name = findAs<foundation::AppTextField>(drawer, QStringLiteral("finance-category-name"));
    auto* code = findAs<foundation::AppTextField>(drawer, QStringLiteral("finance-category-code"));
    auto* save = findAs<foundation::AppButton>(drawer, QStringLiteral("finance-category-save"));
    // The surrounding spaces matter: the saved name is expected without them at the end of the
    // test.
    typeText(name->lineEdit(), QStringLiteral("  测试分类  "));
    EXPECT_FALSE(save->isEnabled());  // empty code: no error, no save
    EXPECT_EQ(code->shownError(), std::nullopt);
    // One sample for each kind of refused character: lower case, a digit, a hyphen and a space.
    // The field is cleared every time so that no earlier error carries over.
    for (const char* bad : {"abc", "A1", "A-B", "A B"}) {
        code->lineEdit()->clear();
        QTest::keyClicks(code->lineEdit(), QString::fromLatin1(bad));
        drainEvents();
        EXPECT_EQ(code->shownError(), QStringLiteral("请仅使用 A–Z 和 _")) << bad;
        EXPECT_FALSE(save->isEnabled()) << bad;
    }
    code->lineEdit()->clear();
    QTest::keyClicks(code->lineEdit(), QString(121, QLatin1Char('A')));
    // The field stops at 120 characters, so the 121st key press has no effect.
    EXPECT_EQ(code->text().size(), 120);
    code->lineEdit()->clear();
    QTest::keyClicks(code->lineEdit(), QStringLiteral("OFFICE_RENT"));  // taken: the server refuses
    drainEvents();
    // The code follows the A–Z and underscore rule, so the form accepts it; that it is already
    // taken shows only in the server's answer.
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    waitIdle();
    auto* error = findAs<QLabel>(drawer, QStringLiteral("finance-category-error"));
    // After the refusal the drawer stays open with the message and the typed name, so the test can
    // correct the code and save again.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("分类编码已存在"));
    grab(window.get(), QStringLiteral("finance-category-drawer-light"));

    code->lineEdit()->clear();
    QTest::keyClicks(code->lineEdit(), QStringLiteral("TEST_NEW"));
    drainEvents();
    QTest::mouseClick(save, Qt::LeftButton);
    // The drawer closes by itself after a successful save, which is what tells this attempt from
    // the refused one.
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("finance-category-drawer")) == nullptr; }));
    waitIdle();
    ASSERT_TRUE(model->data()->byCode(QStringLiteral("TEST_NEW")).has_value());
    EXPECT_EQ(byCode("TEST_NEW").name, QStringLiteral("测试分类"));
    // The parent field was left alone, so the category is created at the top level.
    EXPECT_EQ(byCode("TEST_NEW").parentId, std::nullopt);
}

TEST_F(CategoriesViewTest, EditingOffersNeitherTheCategoryNorItsDescendantsAsParent)
{
    open(true);
    QTest::mouseClick(findAs<QAbstractButton>(window.get(), QStringLiteral("category-edit-") + rowId("PLIMO")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("finance-category-drawer")) != nullptr; }));
    auto* parent = findAs<foundation::AppDropdownField<QString>>(window.get(), QStringLiteral("finance-category-parent"));
    ASSERT_NE(parent, nullptr);
    QStringList values;
    for (const auto& entry : parent->params().entries) {
        values.append(entry.value);
    }
    // The first choice has an empty value, standing for no parent.
    EXPECT_EQ(values.first(), QString());
    // PLIMO itself, its child and its grandchild are all missing, because choosing any of them
    // would make the category its own ancestor. DEVELOP lies outside that branch and stays
    // available.
    EXPECT_FALSE(values.contains(rowId("PLIMO")));
    EXPECT_FALSE(values.contains(rowId("PLIMO_USER_PAYMENT")));
    EXPECT_FALSE(values.contains(rowId("PLIMO_PAYMENT_VIP")));
    EXPECT_TRUE(values.contains(rowId("DEVELOP")));
}

TEST_F(CategoriesViewTest, DeletingAsksWithTheLabelAndCodeAndA409KeepsTheRow)
{
    open(true);
    QTest::mouseClick(findAs<QAbstractButton>(window.get(), QStringLiteral("category-delete-") + rowId("PLIMO")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("popconfirm")) != nullptr; }));
    auto* message = findAs<QLabel>(window.get(), QStringLiteral("popconfirm-message"));
    ASSERT_NE(message, nullptr);
    // The question gives both the display name and the code, so the user can tell which category
    // is meant.
    EXPECT_EQ(message->text(), QStringLiteral("确定删除收支分类“普丽摩”（PLIMO）吗？"));
    QTest::mouseClick(findAs<QAbstractButton>(window.get(), QStringLiteral("popconfirm-confirm")), Qt::LeftButton);
    // PLIMO has children, so the confirmed deletion is refused and the row must still be there
    // afterwards.
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("该分类下还有子分类，不能删除"); }));
    EXPECT_GE(rowOf("PLIMO"), 0);

    QTest::mouseClick(findAs<QAbstractButton>(window.get(), QStringLiteral("category-delete-") + rowId("OTHER")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("popconfirm")) != nullptr; }));
    QTest::mouseClick(findAs<QAbstractButton>(window.get(), QStringLiteral("popconfirm-confirm")), Qt::LeftButton);
    // OTHER can be deleted, so the same steps remove it from the data first and then from the
    // rows.
    ASSERT_TRUE(waitUntil([this] { return !model->data()->byCode(QStringLiteral("OTHER")).has_value(); }));
    waitIdle();
    EXPECT_EQ(rowOf("OTHER"), -1);
}

TEST(FlowIconTest, DecodesAtTheDisplaysPixelsAndFallsBack)
{
    // The edge is 64 pixels times the display's scale, for example 64 × 1.25 = 80.
    EXPECT_EQ(FlowIcon::cachePixels(1.0), 64);
    EXPECT_EQ(FlowIcon::cachePixels(1.25), 80);
    EXPECT_EQ(FlowIcon::cachePixels(1.5), 96);
    EXPECT_EQ(FlowIcon::cachePixels(2.0), 128);
    QImage big(300, 150, QImage::Format_ARGB32);
    // The longer side is reduced to the limit and the ratio kept: 300 by 150 scaled by 0.32 gives
    // 96 by 48.
    EXPECT_EQ(FlowIcon::thumbnail(big, 96).size(), QSize(96, 48));
    QImage small(20, 20, QImage::Format_ARGB32);
    EXPECT_EQ(FlowIcon::thumbnail(small, 96).size(), QSize(20, 20));  // never enlarged

    FlowIcon empty(32);
    EXPECT_TRUE(empty.showsFallback());
    // Bytes passed in are shown at once, so the unreachable URL beside them does not matter.
    FlowIcon bytes(32, QStringLiteral("http://127.0.0.1:1/never.png"), pngBytes(Qt::red));
    EXPECT_FALSE(bytes.showsFallback());
    EXPECT_EQ(bytes.picture().pixelColor(10, 10), QColor(Qt::red));
    FlowIcon broken(32, QStringLiteral("http://127.0.0.1:1/never.png"));
    // With a URL alone, the fallback appears once loading has failed, which happens later and has
    // to be waited for.
    EXPECT_TRUE(waitUntil([&broken] { return broken.showsFallback(); }));
}

TEST(ChoiceTest, ShowsChannelLogosAndStartsAfreshWhenItsValueChanges)
{
    EXPECT_NE(_channelIcon(QStringLiteral("BANK"), QStringLiteral("logo")), nullptr);
    EXPECT_NE(_channelIcon(QStringLiteral("WXPAY")), nullptr);
    // Codes must match exactly: WXPAY has a logo, while WECHAT and an empty code give null.
    EXPECT_EQ(_channelIcon(QStringLiteral("WECHAT")), nullptr);
    EXPECT_EQ(_channelIcon(QString()), nullptr);
    // The icon is created without a parent, so the test takes ownership. The second argument
    // becomes its object name.
    std::unique_ptr<QWidget> logo(_channelIcon(QStringLiteral("ALIPAY"), QStringLiteral("k")));
    EXPECT_EQ(logo->objectName(), QStringLiteral("k"));
    EXPECT_EQ(logo->size(), QSize(16, 16));

    QStringList changes;
    Choice::Params params;
    params.label = QStringLiteral("渠道");
    params.value = QStringLiteral("ALIPAY");
    params.options = {{QStringLiteral("WXPAY"), QStringLiteral("微信")},
                      {QStringLiteral("ALIPAY"), QStringLiteral("支付宝")},
                      {QStringLiteral("CASH"), QStringLiteral("现金")}};
    params.iconOf = [](const QString& code) { return channelLogo(code); };
    params.onChanged = [&changes](const QString& code) { changes.append(code); };
    Choice choice(params);
    EXPECT_EQ(choice.width(), 155);
    // The key joins the label, the value and the option names, so a change in any of them gives a
    // different key.
    EXPECT_EQ(choice.fieldKey(), QStringLiteral("渠道-ALIPAY-微信支付宝现金"));
    EXPECT_FALSE(choice.field()->params().decoration.prefixIcon.isNull());
    EXPECT_TRUE(choice.field()->isEnabled());
    auto* first = choice.field();
    params.value = QStringLiteral("CASH");
    choice.sync(params);
    // The changed value leads to a new field instead of an update of the old one. `first` is
    // compared only as an address, since the old field may be gone by now.
    EXPECT_NE(choice.field(), first);
    EXPECT_TRUE(choice.field()->params().decoration.prefixIcon.isNull());  // no logo for cash
    params.onChanged = nullptr;
    choice.sync(params);
    // Without a change callback the field gets no selection handler either, which makes it
    // read-only.
    EXPECT_TRUE(choice.field()->params().onSelected == nullptr);
}

