#pragma once

// The tab strip of a module page with several tabs: fixed 138-pixel tabs on a
// rounded surface, the selected one on a box of the secondary colour.

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace foundation {

class MenuTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabWidth = 138;
    static constexpr int tabHeight = 34;

    explicit MenuTab(QWidget* parent = nullptr);

    // Re-syncs in place; tab widgets are kept while their number stays.
    void setTabs(const QStringList& tabs);
    QStringList tabs() const { return tabs_; }
    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    void setOnTap(std::function<void(int)> onTap) { onTap_ = std::move(onTap); }
    // The tab at `index`; its objectName is "menu-tab-<index>".
    QAbstractButton* tab(int index) const;

    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tapped(int index);

    QStringList tabs_;
    QList<QAbstractButton*> buttons_;
    int current_ = 0;
    std::function<void(int)> onTap_;
};

} // namespace foundation
