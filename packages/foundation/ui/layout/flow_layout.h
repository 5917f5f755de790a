#pragma once

#include <QLayout>
#include <QList>

namespace foundation {

// Lays items out left to right and wraps onto further lines; items of a line
// are centred vertically.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 12, int lineSpacing = 12);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

    // Right-aligns every line (the actions of a page frame).
    void setAlignRight(bool right) { alignment_ = right ? Qt::AlignRight : Qt::AlignLeft; }
    // Where each line sits: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter;
    // Qt::AlignJustify spreads the items of each line to both ends.
    void setLineAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace foundation
