#pragma once

#include <QAbstractButton>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace foundation {
class AppSpinner;
} // namespace foundation

namespace finance {

// The file tile: a large button with the chosen files or "选择文件".
class ImportFileButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImportFileButton(QWidget* parent = nullptr);

    // None as the action disables the tile.
    void sync(const QString& fileNames, std::optional<std::int64_t> recordCount, bool busy,
              std::function<void()> onPressed);

    QString title() const;
    // The hint under the title; empty while busy.
    QString hint() const;
    bool busy() const noexcept { return busy_; }
    // ImportFileButtonState: whether the pointer is over an enabled tile.
    bool hovered() const noexcept { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class IconCircle;
    void setHovered(bool hovered);
    void place();

    IconCircle* icon_;
    foundation::AppSpinner* spinner_;
    QLabel* title_;
    QLabel* hint_;
    QVariantAnimation* rise_;
    std::function<void()> onPressed_;
    QString fullTitle_;
    bool busy_ = false;
    bool hovered_ = false;
    bool documents_ = false;
};

} // namespace finance
