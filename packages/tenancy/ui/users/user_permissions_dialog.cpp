/*
 * Shows one account's roles, modules and permissions as a read-only table inside a dialog. The
 * dialog constructor creates the view model, connects its changed signal to sync() and then calls
 * refresh(), so the first answer arrives at a dialog that is already wired. ResourceBody hands a
 * loaded list to GroupedPermissionsTable, which puts one roleBlock() per role under a header.
 * Header and blocks are separate layouts, so they share the width constants below. sync() only
 * adapts the height of the box around the body.
 */
#include "tenancy/ui/users/user_permissions_dialog.h"

#include "tenancy/models/module_order.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {

// Used by both the header cells and the body cells; a width changed in only one of the two would
// shift the columns against their titles.
constexpr int kRoleWidth = 220;
constexpr int kModuleWidth = 180;
// Below this width the outer scroll area scrolls sideways. The two fixed columns take 220 + 180 =
// 400, so roughly 400 remain for the permission column at the narrowest.
constexpr int kMinimumWidth = 800;
constexpr int kCellHeight = 48;

// Makes a cell that wraps long text and grows with it; kCellHeight is only the lower bound.
QLabel* cellText(const QString& text, const QString& key, bool bold = false)
{
    auto* label = new QLabel(text);
    label->setObjectName(key);
    // Role, module and permission names are data. QLabel's default format would guess, and could
    // render a name containing tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumHeight(kCellHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setContentsMargins(12, 0, 12, 0);
    if (bold) {
        label->setFont(AppTheme::font(14, 600));
    }
    return label;
}

// Separates cells with a plain frame, which is drawn in the foreground colour; that is why the
// style sheet sets color and not a background.
QFrame* line(Qt::Orientation orientation)
{
    auto* frame = new QFrame;
    frame->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    frame->setFrameShadow(QFrame::Plain);
    frame->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 80);"));
    return frame;
}

// Nests three levels of layout: the role cell beside a column of module rows, each of them a
// module cell beside a column of permission cells. The role cell thereby spans the full height of
// its modules.
QWidget* roleBlock(const UserRoleEntry& entry)
{
    const QString roleId = entry.role.id.value();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("user-permission-role-") + roleId);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel* role = cellText(entry.role.name + (entry.effective ? QString() : QStringLiteral("（未生效）")),
                            QStringLiteral("user-permission-role-cell-") + roleId);
    role->setFixedWidth(kRoleWidth);
    row->addWidget(role);
    row->addWidget(line(Qt::Vertical));
    auto* modules = new QVBoxLayout;
    modules->setSpacing(0);
    row->addLayout(modules, 1);

    struct Shown {
        QString key;
        QString name;
        QList<PermissionEntry> permissions;
        QString empty;
    };
    // Both cases are reduced to one list, so the loop below needs no special case for a role
    // without modules.
    QList<Shown> shown;
    // A role that is not in effect has its modules ignored, even if it lists some: three modules
    // on such a role still give the single "—" row with the explanation.
    if (entry.effective && !entry.modules.isEmpty()) {
        const auto ordered = orderModulesByName<UserRoleModule>(
            entry.modules, [](const UserRoleModule& module) { return module.name; });
        for (const UserRoleModule& module : ordered) {
            shown.append({module.id.value(), module.name, module.permissions, QStringLiteral("暂无有效操作权限")});
        }
    } else {
        shown.append({QStringLiteral("empty"), QStringLiteral("—"), {},
                      entry.effective ? QStringLiteral("暂无有效模块权限") : QStringLiteral("该角色未生效，无有效模块权限")});
    }
    for (qsizetype m = 0; m < shown.size(); ++m) {
        const Shown& module = shown[m];
        // Object names carry both ids because the same module can appear under several roles. Role
        // 7 with module 3 gives "7-3", and its permission READ becomes "user-permission-7-3-READ".
        const QString moduleKey = roleId + QLatin1Char('-') + module.key;
        auto* moduleRow = new QWidget;
        moduleRow->setObjectName(QStringLiteral("user-permission-module-") + moduleKey);
        auto* moduleLine = new QHBoxLayout(moduleRow);
        moduleLine->setContentsMargins(0, 0, 0, 0);
        moduleLine->setSpacing(0);
        QLabel* name = cellText(module.name, QStringLiteral("user-permission-module-cell-") + moduleKey);
        name->setFixedWidth(kModuleWidth);
        moduleLine->addWidget(name);
        moduleLine->addWidget(line(Qt::Vertical));
        auto* permissions = new QVBoxLayout;
        permissions->setSpacing(0);
        // An effective module without permissions still gets one cell, so its row keeps its height
        // and says why it is blank.
        if (module.permissions.isEmpty()) {
            permissions->addWidget(cellText(module.empty, QStringLiteral("user-permission-") + moduleKey + QStringLiteral("-empty")));
        }
        for (qsizetype p = 0; p < module.permissions.size(); ++p) {
            if (p > 0) {
                permissions->addWidget(line(Qt::Horizontal));
            }
            const PermissionEntry& permission = module.permissions[p];
            permissions->addWidget(
                cellText(permission.name, QStringLiteral("user-permission-") + moduleKey + QLatin1Char('-') + permission.code));
        }
        moduleLine->addLayout(permissions, 1);
        if (m > 0) {
            modules->addWidget(line(Qt::Horizontal));
        }
        // Only the last module row stretches. When the role cell is taller than its modules, the
        // spare height goes there and the rows above stay compact; with two modules the factors
        // are 0 and 1.
        modules->addWidget(moduleRow, m + 1 == shown.size() ? 1 : 0);
    }
    return block;
}

// The header row's tint, read from the look when painted, so a theme switch
// repaints it in the new one.
class HeaderStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The temporary painter ends with this statement, so painting is finished before the
        // handler returns.
        QPainter(this).fillRect(rect(), foundation::AppTheme::forWidget(this).palette().color(QPalette::AlternateBase));
    }
};

} // namespace

// Two scroll areas are nested: the outer one moves header and body sideways together, the inner
// one moves only the role blocks up and down.
GroupedPermissionsTable::GroupedPermissionsTable(const QList<UserRoleEntry>& roles, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("user-permissions-table"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* sideways = new QScrollArea;
    sideways->setObjectName(QStringLiteral("user-permissions-horizontal-scroll"));
    // The table fills a wide viewport but cannot shrink below its minimum width, which is what
    // brings up the horizontal bar.
    sideways->setWidgetResizable(true);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(sideways);

    auto* table = new QWidget;
    table->setMinimumWidth(kMinimumWidth);
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new HeaderStrip;
    header->setObjectName(QStringLiteral("user-permissions-header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    QLabel* roleHead = cellText(QStringLiteral("角色"), QString(), true);
    roleHead->setFixedWidth(kRoleWidth);
    QLabel* moduleHead = cellText(QStringLiteral("功能模块"), QString(), true);
    moduleHead->setFixedWidth(kModuleWidth);
    headerRow->addWidget(roleHead);
    headerRow->addWidget(moduleHead);
    headerRow->addWidget(cellText(QStringLiteral("操作权限"), QString(), true), 1);
    column->addWidget(header);

    auto* down = new QScrollArea;
    down->setObjectName(QStringLiteral("user-permissions-vertical-scroll"));
    down->setWidgetResizable(true);
    down->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    down->setFrameShape(QFrame::NoFrame);
    auto* blocks = new QWidget;
    auto* list = new QVBoxLayout(blocks);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (qsizetype i = 0; i < roles.size(); ++i) {
        // A line precedes the first block too, separating it from the header.
        list->addWidget(line(Qt::Horizontal));
        list->addWidget(roleBlock(roles[i]));
    }
    // Takes up the spare height, so a few short blocks stay at the top instead of spreading out.
    list->addStretch(1);
    down->setWidget(blocks);
    column->addWidget(down, 1);
    // With no roles only the header is left, which matches the small box height that
    // UserPermissionsDialog::sync() picks for an empty list.
    down->setVisible(!roles.isEmpty());
    // Set last, once the layout is filled: QScrollArea wants the widget's layout in place before
    // it takes the widget over.
    sideways->setWidget(table);
}

UserPermissionsDialog::UserPermissionsDialog(const QString& nickname, UserPermissionsViewModel::Load load, QWidget* parent)
    : QWidget(parent), model_(new UserPermissionsViewModel(std::move(load), this))
{
    setObjectName(QStringLiteral("user-permissions-dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);
    column->addWidget(new AppDialogHeader(AppDialogHeader::titleText(nickname + QStringLiteral(" · 角色权限")), nullptr,
                                          [this] { closeAppDialog(this); }));
    box_ = new QWidget;
    box_->setObjectName(QStringLiteral("user-permissions-box"));
    box_->setFixedWidth(840);
    auto* inner = new QVBoxLayout(box_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(ResourceBody::of<QList<UserRoleEntry>>(
        model_, [](const QList<UserRoleEntry>& roles, QWidget* previous) -> QWidget* {
            // Loaded once: the table is built from the one answer.
            return previous != nullptr ? previous : new GroupedPermissionsTable(roles);
        }));
    column->addWidget(box_);
    connect(model_, &UserPermissionsViewModel::changed, this, &UserPermissionsDialog::sync);
    sync();
    model_->refresh();
}

// Runs before the QWidget base destroys the child widgets, so the model is disposed while the body
// that shows it still exists.
UserPermissionsDialog::~UserPermissionsDialog() { model_->dispose(); }

void UserPermissionsDialog::sync()
{
    const auto data = model_->data();
    // Only a loaded, empty list gets 72. Without data, as before the first answer, the height is
    // 400 just as with rows, so the dialog does not jump when the table arrives.
    box_->setFixedHeight(data && data->isEmpty() ? 72 : 400);
}

QCoro::Task<void> showUserPermissionsDialog(QWidget* context, QString nickname, UserPermissionsViewModel::Load load)
{
    // The factory captures nickname and load by copy, so it does not depend on this coroutine's
    // parameters when it is called.
    auto shown = showAppDialogAny(context, [nickname, load]() -> QWidget* { return new UserPermissionsDialog(nickname, load); });
    co_await std::move(shown);
}

} // namespace tenancy
