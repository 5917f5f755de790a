#pragma once

// A two- or few-way switch. It never changes its selection itself: a click
// calls the screen back, and the screen sets the new selection.

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace foundation {

struct SegmentedTabsLook {
    int width = 200;
    int height = 46;
    qreal radius = 8;
    std::optional<QColor> foregroundColor;
    // Background of unselected segments; also switches off the border.
    std::optional<QColor> backgroundColor;
    std::optional<QColor> selectedBackgroundColor;
    std::optional<qreal> fontSize;
    int fontWeight = 400;
    int selectedFontWeight = 500;
};

class SegmentedTabs : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedTabs(QWidget* parent = nullptr);

    void setLook(const SegmentedTabsLook& look);
    const SegmentedTabsLook& look() const { return look_; }
    int selectedIndex() const { return selected_; }
    int count() const { return static_cast<int>(labels_.size()); }
    // The segment at `index`; its objectName is "segment-<index>".
    QAbstractButton* segment(int index) const;
    // How far the segments grow beyond the standard 40-pixel height, in density steps.
    qreal verticalDensity() const { return (look_.height - 40) / 4.0; }
    bool isReadOnly() const { return !chosen_; }

    QSize sizeHint() const override;

protected:
    void setLabels(const QStringList& labels);
    void setSelectedIndex(int index);
    // None makes the switch read-only.
    void setChosen(std::function<void(int)> chosen) { chosen_ = std::move(chosen); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSegments();

    QStringList labels_;
    QList<QAbstractButton*> segments_;
    int selected_ = -1;
    SegmentedTabsLook look_;
    std::function<void(int)> chosen_;
};

template <class T>
class AppSegmentedTabs : public SegmentedTabs {
public:
    struct Item {
        T value;
        QString label;
    };

    explicit AppSegmentedTabs(QWidget* parent = nullptr) : SegmentedTabs(parent) {}

    void setItems(const QList<Item>& items)
    {
        items_ = items;
        QStringList labels;
        for (const Item& item : items) {
            labels.append(item.label);
        }
        setLabels(labels);
        syncSelection();
    }

    void setSelected(const T& value)
    {
        selected_ = value;
        syncSelection();
    }

    void setOnChanged(std::function<void(const T&)> onChanged)
    {
        if (!onChanged) {
            setChosen(nullptr);
            return;
        }
        setChosen([this, onChanged = std::move(onChanged)](int index) {
            if (index >= 0 && index < items_.size() && !(selected_ && *selected_ == items_[index].value)) {
                onChanged(items_[index].value);
            }
        });
    }

private:
    void syncSelection()
    {
        int index = -1;
        for (int i = 0; i < items_.size(); ++i) {
            if (selected_ && items_[i].value == *selected_) {
                index = i;
            }
        }
        setSelectedIndex(index);
    }

    QList<Item> items_;
    std::optional<T> selected_;
};

} // namespace foundation
