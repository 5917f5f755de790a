#pragma once

// The small round remove badge on the corner of a file tile (a proof or a
// credential file): a grey disc with a white cross, no hover overlay and no
// ripple; its content grows to 1.2 while hovered or focused.

#include <QAbstractButton>
#include <QColor>
#include <QEasingCurve>

#include <functional>

class QVariantAnimation;

namespace finance {

struct FileRemoveButtonStyle {
    qreal restScale = 1.0;
    qreal activeScale = 1.2;  // hovered or focused
    int durationMs = 150;
    QEasingCurve curve;
    bool overlay = false;  // no hover or press tint
    bool splash = false;   // no ripple
};

// The one style of every file remove badge.
const FileRemoveButtonStyle& _fileRemoveButtonStyle();

class FileRemoveButton : public QAbstractButton {
    Q_OBJECT
public:
    // `diameter` of the disc at rest and the side of the cross; the widget
    // keeps room for the grown disc so it is never clipped.
    explicit FileRemoveButton(int diameter = 24, int cross = 14, QWidget* parent = nullptr);

    // None disables the button.
    void setOnPressed(std::function<void()> onPressed);
    bool hasAction() const { return static_cast<bool>(onPressed_); }
    int diameter() const noexcept { return diameter_; }

    qreal contentScale() const noexcept { return scale_; }
    qreal targetScale() const noexcept { return target_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void retarget();

    int diameter_;
    int cross_;
    qreal scale_ = 1.0;
    qreal target_ = 1.0;
    bool hovered_ = false;
    std::function<void()> onPressed_;
    QVariantAnimation* animation_;
};

} // namespace finance
