#pragma once

// Inner widgets of ManagementTable; not for use by screens.

#include "foundation/ui/table/management_table.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <optional>
#include <vector>

namespace foundation::table_detail {

class SortHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit SortHeader(QWidget* parent = nullptr);
    void set(int column, const QString& text, bool current, bool ascending);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    std::function<void(int, std::optional<bool>)> onSort;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int column_ = 0;
    bool current_ = false;
    bool ascending_ = true;
    std::optional<bool> next_;
};

class TableRow : public QWidget {
    Q_OBJECT
public:
    TableRow(ManagementTable* table, bool header, QWidget* parent);

    void setBackground(std::optional<QColor> color);
    void setDisabledLook(bool disabled);
    bool disabledLook() const noexcept { return disabledLook_; }
    const std::optional<QColor>& background() const noexcept { return background_; }
    void setHiddenForDrag(bool hidden);

    std::vector<QPointer<QWidget>> cells;  // one per visible column
    QString key;
    int index = -1;
    quint64 generation = 0;
    QPoint base;  // laid-out position; drag offsets move only the drawing
    int measuredHeight = -1;  // the table's measure of this row, for measuredStamp
    quint64 measuredStamp = 0;
    quint64 placedStamp = ~quint64(0); // the heightStamp its cells were last placed at
    bool widthDependent = false;       // some cell's height follows its width
    QPointer<QPropertyAnimation> slide;
    QPointer<QWidget> pinBack;  // behind the pinned cells while the table scrolls sideways

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyOpacity();
    ManagementTable* table_;
    bool header_;
    std::optional<QColor> background_;
    bool disabledLook_ = false;
    bool hiddenForDrag_ = false;
};

class TableCanvas : public QWidget {
    Q_OBJECT
public:
    TableCanvas(ManagementTable* table, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ManagementTable* table_;
};

// Drag reordering of the body rows: a raised copy follows the pointer, rows
// between the dragged row and the gap slide aside, and a drop reports the move.
class TableDrag : public QObject {
    Q_OBJECT
public:
    explicit TableDrag(ManagementTable* table);

    bool press(TableRow* row, QPoint local, QPoint global);
    bool move(TableRow* row, QPoint global);
    bool release(TableRow* row, QPoint global);
    void parametersChanged(const ManagementTableParams& old);
    void stop();
    void end();

    bool dragging() const noexcept { return active_; }
    QString draggedKey() const { return active_ ? key_ : QString(); }
    std::optional<int> gap() const { return active_ && gap_ >= 0 ? std::optional<int>(gap_) : std::nullopt; }
    int offsetOf(int row) const;
    QTimer& autoScroller() noexcept { return scroll_; }

private:
    void start(TableRow* row, QPoint global);
    void follow(QPoint global);
    int targetAt(QPoint global) const;
    bool accepts(int to) const;
    void moveGap(int gap);
    void applyOffsets(bool animate);
    int autoScrollDirection(QPoint global) const;
    void autoScrollStep();

    ManagementTable* table_;
    QPointer<TableRow> pressRow_;
    QPoint pressGlobal_;
    QPoint grabOffset_;
    bool active_ = false;
    QString key_;
    int index_ = -1;
    int gap_ = -1;
    int height_ = 0;
    QPointer<QLabel> feedback_;
    QTimer scroll_;
    QPoint lastGlobal_;
};

} // namespace foundation::table_detail
