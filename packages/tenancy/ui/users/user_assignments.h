#pragma once

// The department and position assignments of a staff account: shown two per
// line, and edited row by row in the account editor.

#include "tenancy/models/directory.h"
#include "tenancy/models/tenancy_drafts.h"
#include "tenancy/models/tenancy_records.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace foundation {
class AppButton;
template <class T>
class AppDropdownField;
} // namespace foundation

namespace tenancy {

class UserAssignmentsValue : public QWidget {
    Q_OBJECT
public:
    explicit UserAssignmentsValue(QList<UserAssignment> assignments = {}, QWidget* parent = nullptr);
    void setAssignments(const QList<UserAssignment>& assignments);
    // "部门 职位    部门 职位" of the first two, for measuring a table column.
    static QString measureText(const QList<UserAssignment>& assignments);

private:
    QGridLayout* grid_;
    QList<UserAssignment> assignments_;
};

class UserAssignmentsEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxRows = 100;
    using Changed = std::function<void(QList<AssignmentDraft>)>;

    UserAssignmentsEditor(OrganizationOptions options, QList<UserAssignment> current, Changed onChanged,
                          QWidget* parent = nullptr);

    void setEditable(bool editable);
    // Shows the rows' messages; true when every row is complete.
    bool validate();
    int rowCount() const { return static_cast<int>(rows_.size()); }
    void addRow();

private:
    struct Row {
        int key = 0;
        std::optional<DomainId> department;
        std::optional<DomainId> position;
        QWidget* box = nullptr;
        foundation::AppDropdownField<QString>* departmentField = nullptr;
        foundation::AppDropdownField<QString>* positionField = nullptr;
        foundation::AppButton* remove = nullptr;
    };
    const UserAssignment* currentOf(const Row& row) const;
    void sync();
    void syncRow(int index);
    void removeRow(int key);
    void report();

    OrganizationOptions options_;
    QList<UserAssignment> current_;
    QHash<DomainId, QString> paths_;
    Changed onChanged_;
    bool editable_ = true;
    QList<Row> rows_;
    int nextKey_ = 0;
    QVBoxLayout* rowsLayout_ = nullptr;
    foundation::AppButton* add_ = nullptr;
};

} // namespace tenancy
