/*
 * Shows a user's department assignments as a compact two-column grid, and edits them as rows of
 * department and position dropdowns. The editor's state lives in `rows_`; widgets are created once
 * per row and given fresh parameters by `syncRow`. Adding, removing or changing a department syncs
 * all rows, because a department taken by one row is withheld from the others, and then reports.
 * `report` passes the complete list of drafts to the callback, not a difference. The assignments
 * given at construction stay in `current_`, so that values no longer offered can still be
 * displayed.
 */
#include "tenancy/ui/users/user_assignments.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_glyphs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {

// Cut with an ellipsis when the column is narrower, the whole text in its
// tooltip. At the table's 12 px, in which the column is measured, a text the
// column was measured for shows whole.
QLabel* elided(const QString& text, bool bold)
{
    auto* label = new TableLine(text);
    // Names are data, so characters that look like markup are shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::font(12, bold ? 600 : 400));
    return label;
}

} // namespace

UserAssignmentsValue::UserAssignmentsValue(QList<UserAssignment> assignments, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this))
{
    grid_->setContentsMargins(0, 4, 0, 4);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(2);
    setAssignments(assignments);
}

void UserAssignmentsValue::setAssignments(const QList<UserAssignment>& assignments)
{
    // An equal list keeps its widgets. The count check lets the first call through; for an empty
    // list that pass simply adds nothing.
    if (assignments == assignments_ && grid_->count() > 0) {
        return;
    }
    assignments_ = assignments;
    // `takeAt` gives up the layout item but does not delete the widget in it, so both are deleted
    // here.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor secondary = AppTheme::forWidget(this).colors().onSurfaceVariant;
    for (qsizetype i = 0; i < assignments.size(); ++i) {
        const UserAssignment& a = assignments[i];
        auto* item = new QWidget;
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(elided(a.departmentName, true));
        const QString position = a.positionName.value_or(QString()).trimmed();
        QStringList tip{a.departmentName};
        if (!position.isEmpty()) {
            QLabel* label = elided(position, false);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, secondary);
            label->setPalette(palette);
            row->addWidget(label);
            tip.append(position);
        }
        // Drops an empty department name, which would otherwise leave a leading space in the
        // tooltip.
        tip.removeAll(QString());
        row->addStretch(1);
        item->setToolTip(tip.join(QLatin1Char(' ')));
        grid_->addWidget(item, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
}

// Gives the text of the grid's first line, for measuring a column's width. Two assignments "A"
// with position "B" and "C" without one yield "A B", four spaces, then "C"; later assignments do
// not count.
QString UserAssignmentsValue::measureText(const QList<UserAssignment>& assignments)
{
    QStringList parts;
    for (qsizetype i = 0; i < assignments.size() && i < 2; ++i) {
        QStringList words{assignments[i].departmentName};
        if (assignments[i].positionName && !assignments[i].positionName->trimmed().isEmpty()) {
            words.append(*assignments[i].positionName);
        }
        parts.append(words.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral("    "));
}

// The editor -------------------------------------------------------------------

UserAssignmentsEditor::UserAssignmentsEditor(OrganizationOptions options, QList<UserAssignment> current,
                                             Changed onChanged, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), current_(std::move(current)), onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("user-assignments-editor"));
    // Reads the member, because the `options` parameter has already been moved from.
    paths_ = departmentPaths(options_.departments);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("部门任职")));
    header->addStretch(1);
    add_ = AppButton::textButton(QStringLiteral("添加任职"));
    add_->setObjectName(QStringLiteral("add-assignment"));
    header->addWidget(add_);
    column->addLayout(header);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    column->addLayout(rowsLayout_);
    // Keys come from a counter and are not reused, so a handler can still find its row after
    // removals have shifted the indexes.
    for (const UserAssignment& assignment : current_) {
        rows_.append(Row{nextKey_++, assignment.departmentId, assignment.positionId});
    }
    // No report here: filling in the existing assignments is not a change by the user.
    sync();
}

// Matches by department, not by row. A row moved to another department loses its original
// assignment, and gets it back when that department is picked again. The pointer refers into
// `current_`.
const UserAssignment* UserAssignmentsEditor::currentOf(const Row& row) const
{
    for (const UserAssignment& assignment : current_) {
        if (row.department && assignment.departmentId == *row.department) {
            return &assignment;
        }
    }
    return nullptr;
}

void UserAssignmentsEditor::setEditable(bool editable)
{
    // The surrounding form calls this on each of its syncs; without the comparison all dropdowns
    // would be set up again each time.
    if (editable_ != editable) {
        editable_ = editable;
        sync();
    }
}

// The new row has no department yet, so the report that follows carries the same drafts as before.
void UserAssignmentsEditor::addRow()
{
    if (!editable_ || rows_.size() >= maxRows) {
        return;
    }
    rows_.append(Row{nextKey_++, std::nullopt, std::nullopt});
    sync();
    report();
}

void UserAssignmentsEditor::removeRow(int key)
{
    if (!editable_) {
        return;
    }
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key == key) {
            delete rows_[i].box;
            rows_.removeAt(i);
            break;
        }
    }
    // The remaining rows need a sync: their index-based object names shift, the freed department
    // becomes available to them, and the add button may work again.
    sync();
    report();
}

// Rows without a department are left out, so three rows with one still blank give two drafts. A
// missing position is passed on as empty; `validate` is what objects to it.
void UserAssignmentsEditor::report()
{
    QList<AssignmentDraft> drafts;
    for (const Row& row : std::as_const(rows_)) {
        if (row.department) {
            drafts.append(AssignmentDraft{*row.department, row.position});
        }
    }
    if (onChanged_) {
        onChanged_(drafts);
    }
}

void UserAssignmentsEditor::sync()
{
    // At the row limit, or when not editable, the button gets an empty handler; dropping below the
    // limit restores it on the next sync.
    add_->setOnPressed(editable_ && rows_.size() < maxRows ? std::function<void()>([this] { addRow(); })
                                                           : std::function<void()>());
    for (int i = 0; i < rows_.size(); ++i) {
        syncRow(i);
    }
}

void UserAssignmentsEditor::syncRow(int index)
{
    Row& row = rows_[index];
    if (row.box == nullptr) {
        row.box = new QWidget;
        auto* line = new QHBoxLayout(row.box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        row.departmentField = new AppDropdownField<QString>;
        row.positionField = new AppDropdownField<QString>;
        row.remove = AppButton::iconButton(kitGlyphIcon(KitGlyph::Close, 16), QStringLiteral("移除此任职"));
        row.remove->setToolTip(QStringLiteral("移除此任职"));
        line->addWidget(row.departmentField, 1);
        line->addWidget(row.positionField, 1);
        line->addWidget(row.remove, 0, Qt::AlignTop);
        rowsLayout_->addWidget(row.box);
    }
    // Handlers capture the key instead of the row reference, which stops being valid once `rows_`
    // grows or shrinks.
    const int key = row.key;
    const UserAssignment* current = currentOf(row);
    row.departmentField->setObjectName(QStringLiteral("assignment-department-%1").arg(index));
    row.positionField->setObjectName(QStringLiteral("assignment-position-%1-%2")
                                         .arg(index)
                                         .arg(row.department ? row.department->value() : QString()));
    row.remove->setObjectName(QStringLiteral("remove-assignment-%1").arg(index));

    AppDropdownFieldParams<QString> department;
    department.decoration.labelText = QStringLiteral("部门");
    department.value = row.department ? std::optional<QString>(row.department->value()) : std::nullopt;
    // The row's own department is excluded from the set, so it remains selectable. With
    // departments A, B and C, and rows holding A and B, the first row offers A and C.
    QSet<DomainId> taken;
    for (const Row& other : std::as_const(rows_)) {
        if (other.key != key && other.department) {
            taken.insert(*other.department);
        }
    }
    bool offered = false;
    for (const DirectoryEntry& entry : options_.departments) {
        offered = offered || (row.department && entry.id == *row.department);
        if (!taken.contains(entry.id)) {
            department.entries.append(AppDropdownEntry<QString>(entry.id.value(), paths_.value(entry.id, entry.name)));
        }
    }
    // The department is no longer among the options, but the user still holds it. Adding it with a
    // marker gives the selected value an entry to show.
    if (current && !offered) {
        department.entries.append(AppDropdownEntry<QString>(current->departmentId.value(),
                                                            current->departmentName + QStringLiteral("（当前不可选）")));
    }
    if (editable_) {
        department.onSelected = [this, key](std::optional<QString> value) {
            for (Row& r : rows_) {
                // Picking the same department again is ignored, which keeps the chosen position.
                if (r.key == key && value && (!r.department || r.department->value() != *value)) {
                    r.department = DomainId(*value);
                    // Positions belong to a department, so the old choice cannot carry over. The
                    // sync then refills the position list and updates what the other rows may
                    // pick.
                    r.position.reset();
                    sync();
                    report();
                    return;
                }
            }
        };
    }
    department.validator = [](const std::optional<QString>& value) -> std::optional<QString> {
        return value && !value->isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("请选择部门"));
    };
    row.departmentField->setParams(department);

    AppDropdownFieldParams<QString> position;
    position.decoration.labelText = QStringLiteral("职位");
    position.value = row.position ? std::optional<QString>(row.position->value()) : std::nullopt;
    bool knownPosition = false;
    for (const DirectoryEntry& entry : options_.positions) {
        // Searches the positions of all departments, while the entries below are limited to those
        // whose parent is the row's department.
        knownPosition = knownPosition || (current && current->positionId && entry.id == *current->positionId);
        if (row.department && entry.parent == row.department) {
            position.entries.append(AppDropdownEntry<QString>(entry.id.value(), entry.name));
        }
    }
    // Same fallback as for departments. As `current` follows the department, the entry disappears
    // when the row moves to another one.
    if (current && current->positionId && !knownPosition) {
        position.entries.append(AppDropdownEntry<QString>(
            current->positionId->value(),
            current->positionName.value_or(QStringLiteral("原职位")) + QStringLiteral("（当前不可选）")));
    }
    if (editable_ && row.department) {
        position.onSelected = [this, key](std::optional<QString> value) {
            for (Row& r : rows_) {
                // Reports without a sync, since no other field's entries depend on the position.
                if (r.key == key && value) {
                    r.position = DomainId(*value);
                    report();
                    return;
                }
            }
        };
    }
    // An assignment already held without a position may stay that way. Moving that row to a
    // department the user did not hold makes `current` null, and a position is then required.
    const bool positionOptional = current && !current->positionId;
    position.validator = [positionOptional](const std::optional<QString>& value) -> std::optional<QString> {
        if ((value && !value->isEmpty()) || positionOptional) {
            return std::nullopt;
        }
        return QStringLiteral("请选择职位");
    };
    row.positionField->setParams(position);
    row.remove->setOnPressed(editable_ ? std::function<void()>([this, key] { removeRow(key); }) : std::function<void()>());
}

bool UserAssignmentsEditor::validate()
{
    bool valid = true;
    for (Row& row : rows_) {
        // Both results are taken before they are combined, so every field is validated even after
        // an earlier one fails. With no rows the result is true.
        const bool department = row.departmentField->validate();
        const bool position = row.positionField->validate();
        valid = valid && department && position;
    }
    return valid;
}

} // namespace tenancy
