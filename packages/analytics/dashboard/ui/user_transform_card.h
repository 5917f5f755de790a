#pragma once

// The bottom-right card: the four stages of the conversion funnel, each a
// trapezoid with its share of the signed-in users beside three step metrics.

#include "analytics/dashboard/dashboard_records.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace analytics {

struct ConversionMetric {
    QString label;
    std::int64_t count = 0;
    double percentage = 0;

    friend bool operator==(const ConversionMetric&, const ConversionMetric&) = default;
};

struct ConversionGroup {
    QString title;
    std::int64_t total = 0;  // the funnel's signed-in users
    std::int64_t base = 0;   // the stage's own count
    QList<ConversionMetric> metrics;

    friend bool operator==(const ConversionGroup&, const ConversionGroup&) = default;
};

struct StagePalette {
    QColor accent;    // the trapezoid
    QColor soft;      // the panel
    QColor gradient;  // the metric bars' end colour

    // Stage n (from 0) uses palette n mod 4.
    static StagePalette of(int stage, bool light);
    QLinearGradient barGradient(double width) const;
};

struct TrapezoidSize {
    int top = 0;
    int bottom = 0;
    double height = 0;

    static TrapezoidSize of(int stage, double height);
};

QList<ConversionGroup> buildStageGroups(const DashboardConversionFunnel& funnel);
// base / total × 100 without decimals and "%"; "0%" when total is below 1.
QString stageRatio(std::int64_t base, std::int64_t total);
// A share clamped to 0 … 100 (a non-finite one counts as 0).
double clampMetricPercentage(double percentage);

// The funnel outline: top width T over bottom width B, centred in the box, corners r.
struct TrapezoidPainter {
    QColor color;
    double topWidth = 0;
    double bottomWidth = 0;
    double height = 0;
    double radius = 5;

    QPainterPath path(double boxWidth) const;
};

class MetricRow : public QWidget {
    Q_OBJECT
public:
    explicit MetricRow(QWidget* parent = nullptr);
    void setMetric(const ConversionMetric& metric, const StagePalette& palette);
    QString figureText() const;
    QString shownLabel() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double figureWidth() const;
    ConversionMetric metric_;
    StagePalette palette_;
};

class StageGroupCard : public QWidget {
    Q_OBJECT
public:
    explicit StageGroupCard(int stage, QWidget* parent = nullptr);
    void setGroup(const ConversionGroup& group);
    const ConversionGroup& group() const noexcept { return group_; }
    const QList<MetricRow*>& rows() const noexcept { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int stage_;
    ConversionGroup group_;
    QList<MetricRow*> rows_;
};

class UserTransformCard : public QWidget {
    Q_OBJECT
public:
    explicit UserTransformCard(QWidget* parent = nullptr);
    void setData(const DashboardConversionFunnel& funnel);
    const QList<StageGroupCard*>& stages() const noexcept { return stages_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    QLabel* title_;
    QLabel* note_;
    QList<StageGroupCard*> stages_;
};

} // namespace analytics
