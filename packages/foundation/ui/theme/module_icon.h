#pragma once

// The icon of a workspace group or module, from its name: a known group shows
// its sidebar picture (selected, light or dark), anything else a generic
// outlined icon in `color`.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QSvgRenderer;

namespace foundation {

// The generic outlined module icon, drawn in `color` inside `box`.
void paintStockModuleIcon(QPainter& painter, const QRectF& box, const QColor& color);

class ModuleIcon : public QWidget {
    Q_OBJECT
public:
    explicit ModuleIcon(const QString& name = QString(), qreal size = 20, QWidget* parent = nullptr);
    ~ModuleIcon() override;

    void setName(const QString& name);
    void setIconSize(qreal size);
    void setSelected(bool selected);
    // None follows WorkspaceAppearance::isLight.
    void setLight(std::optional<bool> light);
    // Colour of the stock icon; none uses the text colour of the look.
    void setColor(std::optional<QColor> color);

    QString name() const { return name_; }
    // The resource drawn now, or empty when the stock icon is drawn.
    QString picturePath() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSvgRenderer* renderer();

    QString name_;
    qreal size_ = 20;
    bool selected_ = false;
    std::optional<bool> light_;
    std::optional<QColor> color_;
    QSvgRenderer* renderer_ = nullptr;
    QString rendererPath_;
};

} // namespace foundation
