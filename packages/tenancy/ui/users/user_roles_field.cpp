/*
 * Lets the user pick an account's roles as chips and keeps the pending choice in value_. The
 * constructor fills value_ from the existing bindings and creates the chips; a press runs
 * toggle(), which changes value_, redraws through sync() and then reports to onChanged_. What a
 * chip allows is derived afresh each time from value_ and the option's binding, by changeable()
 * and blocked(). sync() therefore has to follow every change of value_, editable_ or
 * showingError_.
 */
#include "tenancy/ui/users/user_roles_field.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {

// A small padlock in the chip's text colour, drawn once per colour.
QIcon lockIcon(const QColor& color)
{
    // Drawn at 32 by 32 and shown at icon size 12 in sync(), so the edges stay smooth when scaled
    // down.
    QPixmap pixmap(QSize(32, 32));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half circle. The
    // rectangle's centre is at y = 4 + 16 / 2 = 12, where the two straight legs below take over.
    p.drawArc(QRectF(9, 4, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 12), QPointF(9, 15));
    p.drawLine(QPointF(23, 12), QPointF(23, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(6, 14, 20, 15), 3, 3);
    return QIcon(pixmap);
}

const QString kCustom = QStringLiteral("CUSTOM");
const QString kEmptyMessage = QStringLiteral("请至少分配一个包含可用权限的角色");
} // namespace

QColor UserRolesField::accent(bool light)
{
    return light ? QColor::fromRgba(0xFF18633D) : AppTheme::current().colors().secondary;
}

UserRolesField::UserRolesField(QList<RoleOption> options, bool newAccount, Changed onChanged, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), newAccount_(newAccount), onChanged_(std::move(onChanged))
{
    setObjectName(newAccount ? QStringLiteral("new-user-roles") : QStringLiteral("edit-user-roles"));
    // Covers all options, including the kind that gets no chip further down, so such a binding
    // stays in the value given to onChanged_.
    for (const RoleOption& option : options_) {
        if (option.binding.assigned) {
            value_.insert(option.role.id);
        }
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new QLabel(QStringLiteral("角色")));
    auto* chips = new QWidget;
    // A list of roles to pick from; each chip is an item, selected when bound.
    setAccessibleRole(chips, QAccessible::List);
    chips->setAccessibleName(QStringLiteral("角色"));
    auto* flow = new FlowLayout(chips, 8, 8);
    int shown = 0;
    for (const RoleOption& option : options_) {
        if (option.role.kind == QLatin1String("SUPER_ADMINISTRATOR")) {
            continue;  // never offered, though kept in the value
        }
        auto* chip = new AppButton(option.role.name);
        chip->setObjectName(QStringLiteral("role-binding-") + option.role.id.value());
        chip->setRound(true);
        setAccessibleRole(chip, QAccessible::ListItem);
        chips_.insert(option.role.id, chip);
        flow->addWidget(chip);
        ++shown;
    }
    // Only a new account gets the hint; an existing account without chips just shows an empty row.
    if (shown == 0 && newAccount_) {
        auto* none = new QLabel(QStringLiteral("暂无可分配的角色，请先创建并配置角色权限。"));
        none->setObjectName(QStringLiteral("user-roles-empty"));
        column->addWidget(none);
        chips->hide();
    }
    column->addWidget(chips);
    error_ = new InputErrorText;
    error_->hide();
    column->addWidget(error_);
    sync();
}

// Tells whether the server's rules let this chip be pressed. A bound role with canUnbind can be
// removed and then put back even if canBind is false, because the choice then differs from the
// stored binding.
bool UserRolesField::changeable(const RoleOption& option) const
{
    const bool chosen = value_.contains(option.role.id);
    if (chosen != option.binding.assigned) {
        return true;  // a pending change can be undone
    }
    return chosen ? option.binding.canUnbind : option.binding.canBind;
}

// Looks at the pending choice, not at the stored bindings. With custom roles A and B and A chosen,
// B is blocked while A is not, so A can be released first and B picked afterwards. Roles of other
// kinds are not limited.
bool UserRolesField::blocked(const RoleOption& option) const
{
    if (option.role.kind != kCustom || value_.contains(option.role.id)) {
        return false;
    }
    for (const RoleOption& other : options_) {
        if (other.role.kind == kCustom && value_.contains(other.role.id)) {
            return true;
        }
    }
    return false;
}

void UserRolesField::setEditable(bool editable)
{
    if (editable_ != editable) {
        editable_ = editable;
        sync();
    }
}

bool UserRolesField::validate()
{
    // Only a new account must have a role; an existing one passes with an empty value.
    const bool valid = !newAccount_ || !value_.isEmpty();
    showingError_ = !valid;
    sync();
    return valid;
}

void UserRolesField::toggle(const DomainId& id)
{
    OrderedSet<DomainId> next = value_;
    if (!next.remove(id)) {
        next.insert(id);
    }
    value_ = next;
    // Once the message is on screen it follows each change, so picking a role clears it at once.
    // Before the first validate() a change does not raise it.
    if (showingError_) {
        validate();
    }
    sync();
    // Called last, when the value and the chips already agree, so a callback that reads the field
    // sees the new state.
    if (onChanged_) {
        onChanged_(value_);
    }
}

void UserRolesField::sync()
{
    const bool light = WorkspaceAppearance::isLight(this);
    // All chips are refreshed on each pass, since choosing one custom role changes what the other
    // custom chips allow.
    for (const RoleOption& option : options_) {
        // Null for a role that was given no chip, as QHash::value() returns a default for a
        // missing key.
        AppButton* chip = chips_.value(option.role.id);
        if (chip == nullptr) {
            continue;
        }
        const bool chosen = value_.contains(option.role.id);
        const bool canChange = changeable(option);
        // A locked chip does not count as blocked, so it explains its lock and not the limit of
        // one custom role.
        const bool isBlocked = canChange && blocked(option);
        const bool reacts = editable_ && canChange && !isBlocked;
        QStringList tips;
        if (isBlocked) {
            tips.append(QStringLiteral("仅可选择一个自定义角色"));
        }
        if (!canChange) {
            // The server's own reason wins; the fallback text depends on whether the chip would
            // have been released or picked.
            tips.append(option.binding.reason.value_or(chosen ? QStringLiteral("不可解除") : QStringLiteral("不可分配")));
        }
        if (option.binding.assigned && !option.binding.effective) {
            tips.append(QStringLiteral("已绑定（未生效）"));
        }
        chip->setToolTip(tips.join(QLatin1Char('\n')));
        chip->setIcon(canChange ? QIcon() : lockIcon(QColor(0x99, 0x99, 0x99)));
        chip->setButtonIconSize(canChange ? std::nullopt : std::optional<qreal>(12));
        ButtonStyle style;
        const QColor mark = accent(light);
        if (chosen) {
            style.foreground = [mark](InteractionStates) { return mark; };
        }
        style.textStyle = [reacts](InteractionStates) { return AppTheme::font(13, reacts ? 600 : 400); };
        style.side = [chosen, mark, reacts](InteractionStates) -> std::optional<BorderSide> {
            if (!reacts) {
                return std::nullopt;
            }
            return BorderSide{chosen ? mark : QColor(0x99, 0x99, 0x99), 1};
        };
        chip->setStyleOverride(style);
        chip->setProperty("chosen", chosen);
        setAccessibleSelected(chip, chosen);
        const DomainId id = option.role.id;
        // An empty function leaves the chip without a press action. The id is captured by copy, so
        // the handler does not refer to the loop's option.
        chip->setOnPressed(reacts ? std::function<void()>([this, id] { toggle(id); }) : std::function<void()>());
    }
    error_->setErrorText(showingError_ ? kEmptyMessage : QString());
    error_->setVisible(showingError_);
}

} // namespace tenancy
