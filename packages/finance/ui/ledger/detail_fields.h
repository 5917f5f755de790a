#pragma once

// The flow detail's labelled values: a field that copies on double click, a
// label clamped to a number of lines, and the title that opens the raw data.

#include "foundation/core/one_shot_timer.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace finance {

// Puts text on the system clipboard; throws when the clipboard refuses it.
using ClipboardWriter = std::function<void(const QString&)>;
void writeSystemClipboard(const QString& text);

using TimerFactory = std::function<std::unique_ptr<foundation::OneShotTimer>()>;


// One labelled value. Double clicks copy with a toast ("toast"), copy
// silently ("silent"), or do nothing.
class DetailField : public QWidget {
    Q_OBJECT
public:
    enum class Copy { none, toast, silent };
    struct Params {
        QString label;
        QString value;
        Copy copy = Copy::none;
        QString emptyText = QStringLiteral("未记录");
        QWidget* icon = nullptr;
        QString tooltip;
        std::function<void(const QString&)> onSilentCopy;
    };

    DetailField(Params params, ClipboardWriter clipboard, QWidget* parent = nullptr);

    QString label() const { return params_.label; }
    QString valueText() const;
    QLabel* valueLabel() const { return value_; }
    bool hasValue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copy();

    Params params_;
    ClipboardWriter clipboard_;
    QLabel* value_;
};

// A label cut to at most `lines` lines with an ellipsis; selectable.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, int lines, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString clamp(int width) const;
    void sync();
    QString full_;
    int lines_;
};

// The dialog's title, which opens the raw data after five clicks, each
// within 500 ms of the one before; a click anywhere else starts over.
class RawDataTitle : public ClampedLabel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds resetDelay{500};
    static constexpr int clicksToOpen = 5;

    RawDataTitle(const QString& text, std::function<void()> onOpen, TimerFactory timers = {}, QWidget* parent = nullptr);
    ~RawDataTitle() override;

    int count() const { return count_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tap();
    void reset();

    std::function<void()> onOpen_;
    std::unique_ptr<foundation::OneShotTimer> timer_;
    int count_ = 0;
};

} // namespace finance
