#pragma once

#include "app/updates/client_update_controller.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QSpacerItem;

namespace foundation {
class AppButton;
}

namespace app {

// The version as the dialog shows it: the first "-build." becomes "+". The
// controller installs and skips the host's own text.
QString displayedClientVersion(const QString& version);

// Asks whether to install `version` (the host's text) now, skip it or ask at
// the next start; none when the dialog was closed without a choice.
QCoro::Task<std::optional<ClientUpdateChoice>> showClientUpdateDialog(QWidget* context, QString version);

class ClientUpdateDialog : public QWidget {
    Q_OBJECT
public:
    using Answer = std::function<void(std::optional<ClientUpdateChoice>)>;

    static constexpr QRgb lightAccent = 0xFF6A38E8;
    static constexpr QRgb darkAccent = 0xFFC1ABFF;

    ClientUpdateDialog(const QString& currentVersion, const QString& newVersion, Answer onAnswer,
                       QWidget* parent = nullptr);

    void setOnAnswer(Answer onAnswer) { onAnswer_ = std::move(onAnswer); }
    // How much the user's text scaling enlarges 14 px text (at least 1).
    void setTextScale(qreal scale);
    qreal textScale() const { return textScale_; }
    bool isCompact() const { return compact_; }
    QColor accent() const;
    QColor mutedText() const;
    // The dialog's box, inside the room kept for its shadow.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyCompact(bool compact);
    void applyColors();

    Answer onAnswer_;
    qreal textScale_ = 1;
    bool compact_ = false;
    QScrollArea* scroll_;
    QWidget* body_;
    QWidget* picture_;
    QWidget* pictureGap_;
    QLabel* title_;
    QLabel* current_;
    QLabel* arrow_;
    QLabel* next_;
    QLabel* note_;
    QSpacerItem* noteGap_;
    QSpacerItem* buttonsGap_;
    QWidget* buttons_;
    foundation::AppButton* skip_;
    foundation::AppButton* later_;
    foundation::AppButton* install_;
};

} // namespace app
