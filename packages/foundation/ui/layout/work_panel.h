#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

namespace foundation {

// The frame of every module page: optional title and actions above the content.
class WorkPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr QMargins kModulePadding{12, 12, 12, 6};

    WorkPanel(QWidget* content, QWidget* title = nullptr, QList<QWidget*> actions = {},
              QMargins padding = kModulePadding, QWidget* parent = nullptr);

    QWidget* content() const noexcept { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // Tab on a page follows the reading order of its window.
    bool focusNextPrevChild(bool next) override;

private:
    void applyLook();
    QWidget* content_;
    bool light_ = true;
};

} // namespace foundation
