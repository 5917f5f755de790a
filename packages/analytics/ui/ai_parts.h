#pragma once

// Pieces the AI details and records dialogs share: the token-and-cost cell of
// a task's input or output, selectable text cells, and the grey placeholders
// shown while records load.

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace foundation {
class AppButton;
}

namespace analytics {

QIcon aiEyeIcon(const QColor& color, int side = 16);
QIcon aiMissingPictureIcon(const QColor& color, int side);

// A main line and an optional muted second line, both selectable.
QWidget* aiTextCell(const QString& main, const std::optional<QString>& second = std::nullopt,
                    Qt::Alignment alignment = Qt::AlignCenter);

// Tokens (or "—") with an eye button that opens the content records, and the
// cost below. The button is a danger when the stored text has gaps.
class PlimoAiTokenCell : public QWidget {
    Q_OBJECT
public:
    PlimoAiTokenCell(bool missing, std::optional<std::int64_t> tokens, std::optional<double> cost,
                     std::function<void()> open, QWidget* parent = nullptr);
    foundation::AppButton* button() const noexcept { return button_; }

private:
    foundation::AppButton* button_;
};

// Eases a dialog's height to its new natural height over 200 ms (ease-out
// cubic) whenever its content changes it, unless animations are off. The
// dialog answers hintFor() from its sizeHint().
class DialogHeightAnimator : public QObject {
    Q_OBJECT
public:
    explicit DialogHeightAnimator(QWidget* dialog);
    // Call after the content changed.
    void contentChanged();
    // The height to report now, given the content's natural size.
    QSize hintFor(QSize natural) const;
    bool running() const;

private:
    QWidget* dialog_;
    QVariantAnimation* animation_;
    std::optional<int> shown_;
    int target_ = -1;
};

// A grey bar: corners of radius 3, the on-surface colour at 9 % opacity.
class AiSkeletonBlock : public QWidget {
    Q_OBJECT
public:
    AiSkeletonBlock(double widthFraction, int height, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

// The height of one text line of `font`, measured on "Ag输入0123".
int aiTextLineHeight(const QFont& font);

// Grey lines of text height, widths cycling 100, 92, 78, 96, 84, 64 %.
class AiSkeletonTextLines : public QWidget {
    Q_OBJECT
public:
    AiSkeletonTextLines(const QFont& font, int count, QWidget* parent = nullptr);
};

} // namespace analytics
