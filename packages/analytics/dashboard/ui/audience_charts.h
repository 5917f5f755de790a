#pragma once

// The middle row of the dashboard: gender pie, marital bars and age columns
// of the users who joined in the period. Each card is `side` high.

#include "analytics/dashboard/dashboard_records.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>

class QVariantAnimation;

namespace analytics {

// A card of the row: white with corner radius 8, shadowed in the dark look.
class AudienceCard : public QWidget {
    Q_OBJECT
public:
    explicit AudienceCard(QWidget* parent = nullptr);

protected:
    void paintCard(class QPainter& painter) const;
    void changeEvent(QEvent* event) override;

private:
    void applyShadow();
};

struct GenderPieSection {
    QString label;
    double value = 0;  // share of 1, clamped
    QString title;     // share of the sum, one decimal and "%"
    QColor color;

    friend bool operator==(const GenderPieSection&, const GenderPieSection&) = default;
};

// Unknown, female, male; empty when every share is 0 (the card says "暂无数据").
QList<GenderPieSection> genderPieSections(double malePercentage, double femalePercentage, double unknownPercentage);

class GenderDistributionView : public AudienceCard {
    Q_OBJECT
public:
    explicit GenderDistributionView(QWidget* parent = nullptr);

    void setData(double side, const DashboardGenderDistribution& gender);
    const QList<GenderPieSection>& sections() const noexcept { return target_; }
    static double widthFor(double side) { return 181 * side / 220; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double side_ = 219;
    QList<double> from_{0, 0, 0};
    QList<double> shown_{0, 0, 0};
    QList<GenderPieSection> target_;
    QVariantAnimation* animation_;
};

struct MarriageItem {
    QString label;
    std::int64_t count = 0;
    double percentage = 0;
    QColor color;
    bool whiteLabel = false;
};

struct MarriageFill {
    double width = 0;
    bool roundRight = false;  // a full bar is rounded at both ends

    friend bool operator==(const MarriageFill&, const MarriageFill&) = default;
};

QList<MarriageItem> marriageItems(const DashboardMarriedDistribution& married);
MarriageFill marriageFill(std::int64_t count, std::int64_t known, double width);
// "46.88%用户已知婚恋状况" style headline share: known / new × 100, 0 when new ≤ 0.
double knownShare(std::int64_t known, std::int64_t newUsers);

class MarriedDistributionView : public AudienceCard {
    Q_OBJECT
public:
    explicit MarriedDistributionView(QWidget* parent = nullptr);

    void setData(double side, const DashboardMarriedDistribution& married, std::int64_t newUsers);
    QString headline() const;
    QString countLine() const;
    static double widthFor(double side) { return 172 * side / 220; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardMarriedDistribution married_;
    std::int64_t newUsers_ = 0;
};

// The first band with the largest count, or -1 when that count is below 1.
int ageHighlight(const QList<std::int64_t>& counts);
// (H − 20) × clamp(percentage, 0, 100) / 100; 0 while known < 1.
double ageBarHeight(double columnHeight, double percentage, std::int64_t known);

class AgeDistributionView : public AudienceCard {
    Q_OBJECT
public:
    explicit AgeDistributionView(QWidget* parent = nullptr);

    void setData(const DashboardAgeDistribution& age, std::int64_t newUsers);
    int highlighted() const;
    QString headline() const;
    QString countLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<DashboardShare> bands() const;
    DashboardAgeDistribution age_;
    std::int64_t newUsers_ = 0;
};

} // namespace analytics
