#pragma once

#include "tenancy/models/ordered_set.h"
#include "tenancy/models/tenancy_records.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace foundation {
class AppButton;
class FlowLayout;
class InputErrorText;
} // namespace foundation

namespace tenancy {

// The role chips of the account editor. At most one custom role can be
// chosen; a binding the server does not let change shows a lock; a pending
// change can always be undone.
class UserRolesField : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(OrderedSet<DomainId>)>;

    UserRolesField(QList<RoleOption> options, bool newAccount, Changed onChanged, QWidget* parent = nullptr);

    void setEditable(bool editable);
    const OrderedSet<DomainId>& value() const noexcept { return value_; }
    // Shows the field's message; true when valid.
    bool validate();
    foundation::AppButton* chip(const DomainId& roleId) const { return chips_.value(roleId); }

    // The accent of chosen chips: a dark green in the light look, the theme's secondary colour in the dark one.
    static QColor accent(bool light);

private:
    bool changeable(const RoleOption& option) const;
    bool blocked(const RoleOption& option) const;
    void toggle(const DomainId& id);
    void sync();

    QList<RoleOption> options_;
    bool newAccount_;
    Changed onChanged_;
    bool editable_ = true;
    OrderedSet<DomainId> value_;
    QHash<DomainId, foundation::AppButton*> chips_;
    foundation::InputErrorText* error_ = nullptr;
    bool showingError_ = false;
};

} // namespace tenancy
