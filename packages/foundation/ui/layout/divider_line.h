#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace foundation {

// A thin rule between sections, painted in the look's divider colour (or a
// colour of its own). Sized like a plain QFrame line: three pixels across,
// the one-pixel line in the middle. It is no QFrame, so the application's
// style sheet has nothing to match against it.
class DividerLine : public QWidget {
public:
    explicit DividerLine(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    explicit DividerLine(QWidget* parent) : DividerLine(Qt::Horizontal, parent) {}

    Qt::Orientation orientation() const { return orientation_; }
    // No colour: the divider colour of the look the line sits in.
    void setColor(std::optional<QColor> color);
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    std::optional<QColor> color_;
};

} // namespace foundation
