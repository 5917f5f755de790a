#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace foundation {

// A developer overlay around the workspace: while it is on, the workspace
// ignores the pointer; a double click highlights the control under it and
// copies that control's source position to the clipboard.
class SourceElementPicker : public QWidget {
    Q_OBJECT
public:
    using SourceLookup = std::function<std::optional<QString>(const QWidget*)>;
    // Puts text on the clipboard; answers whether that worked.
    using ClipboardWriter = std::function<QCoro::Task<bool>(QString)>;

    static inline const QString kHint = QStringLiteral("双击控件，复制源码位置");
    static inline const QString kNoSource = QStringLiteral("此位置没有可定位的项目源码");

    SourceElementPicker(QWidget* child, SourceLookup lookup, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // The one control that stays usable while the picker is on.
    void setPassThrough(QWidget* control);
    void setPickerEnabled(bool enabled);
    bool pickerEnabled() const noexcept { return enabled_; }
    void setClipboardWriter(ClipboardWriter writer);

    QString statusMessage() const { return message_; }
    std::optional<QRect> highlightRect() const { return highlight_; }
    unsigned generation() const noexcept { return generation_; }

    // The source of the nearest widget from target up to (not including) root
    // that has one.
    std::optional<QString> sourceAt(const QWidget* root, const QWidget* target) const;

    // Runs a pick at a position in the picker's coordinates, as a double click does.
    QCoro::Task<void> pick(QPoint position);

signals:
    void statusChanged(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Barrier;
    class Highlight;

    void reset();
    void setMessage(const QString& message);
    void setHighlight(std::optional<QRect> rect);
    void followSelection(QPointer<QWidget> target, unsigned generation);
    std::optional<QRect> boundsOf(const QWidget* target) const;
    void layoutOverlays();
    void updateBarrierMask();

    QWidget* child_;
    SourceLookup lookup_;
    ClipboardWriter clipboard_;
    QPointer<QWidget> passThrough_;
    Barrier* barrier_;
    Highlight* highlightBox_;
    QLabel* bubble_;
    bool enabled_ = false;
    std::optional<QPoint> lastPosition_;
    std::optional<QRect> highlight_;
    QString message_ = kHint;
    unsigned generation_ = 0;
};

} // namespace foundation
