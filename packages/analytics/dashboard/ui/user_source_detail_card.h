#pragma once

// The bottom-left card: where the period's visitors came from, how they got
// to sign in, whether and how they paid, and the viral index K.

#include "analytics/dashboard/dashboard_records.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace analytics {

struct StatisticsItem {
    QString label;
    std::int64_t count = 0;
    double percentage = 0;

    friend bool operator==(const StatisticsItem&, const StatisticsItem&) = default;
};

struct DetailSection {
    QString title;
    QList<StatisticsItem> items;
    std::int64_t total = 0;
    std::int64_t base = 0;

    friend bool operator==(const DetailSection&, const DetailSection&) = default;
};

struct BarSegment {
    double start = 0;  // fractions of the bar
    double width = 0;
    QColor color;

    friend bool operator==(const BarSegment&, const BarSegment&) = default;
};

// The three sections in display order.
QList<DetailSection> detailSections(const DashboardUserOriginAndPayment& origin, std::int64_t loginUsers);
// An item's colour in its section; grey for a label the section does not know.
QColor detailItemColor(const QString& section, const QString& label, bool light);
// The summary beside a section's title.
QString detailSummary(const DetailSection& section);
// Segments one after the other from the left, never past the right end;
// items with no count or no share take no room.
QList<BarSegment> barSegments(const QList<StatisticsItem>& items, const QList<QColor>& colors);

// The person figures of the viral index: the inviter, then ⌈K⌉ invitees of
// which the last is partial when K has a fraction. At most kMaxFigures are
// drawn (what the card has room for); K ≤ 0 draws the inviter alone.
struct ViralFigures {
    static constexpr int kMaxFigures = 20;
    int count = 1;
    double partial = 0;  // the last figure's filled share, 0 when it is whole

    friend bool operator==(const ViralFigures&, const ViralFigures&) = default;
};
ViralFigures viralFigures(double k);

// Clips to the left part of a box, as a fraction (0 … 1) of its width.
struct LeftFractionClipper {
    double fraction = 1;
    QRectF clip(const QRectF& box) const;
};

class DetailLayout : public QWidget {
    Q_OBJECT
public:
    explicit DetailLayout(QWidget* parent = nullptr);
    void setSection(const DetailSection& section);
    const QList<BarSegment>& segments() const noexcept { return segments_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    class SegmentBar;
    DetailSection section_;
    QList<BarSegment> segments_;
    QLabel* title_;
    QLabel* summary_;
    SegmentBar* bar_;
    QWidget* legend_;
    QList<QLabel*> legendLabels_;
    QList<QWidget*> legendSwatches_;
};

// One head-and-shoulders figure, 24 by 24; an overlay colour can cover its left part.
class PersonFigure : public QWidget {
    Q_OBJECT
public:
    PersonFigure(QColor color, QWidget* parent = nullptr);
    void setColors(QColor color, QColor overlay = {}, double fraction = 0);
    double fraction() const noexcept { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    QColor overlay_;
    double fraction_ = 0;
};

class ViralIndexLayout : public QWidget {
    Q_OBJECT
public:
    explicit ViralIndexLayout(QWidget* parent = nullptr);
    void setIndex(const DashboardVirusIndex& index);
    QList<PersonFigure*> figures() const;
    QString headline() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    DashboardVirusIndex index_;
    QLabel* title_;
    QLabel* counts_;
    QWidget* figureRow_;
    QLabel* inviterText_;
    QLabel* inviteeText_;
    QWidget* inviterSwatch_;
    QWidget* inviteeSwatch_;
};

class UserSourceDetailCard : public QWidget {
    Q_OBJECT
public:
    explicit UserSourceDetailCard(QWidget* parent = nullptr);
    void setData(const DashboardUserOriginAndPayment& origin, std::int64_t loginUsers);
    const QList<DetailLayout*>& sections() const noexcept { return sections_; }
    ViralIndexLayout* viralIndex() const noexcept { return viral_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* title_;
    QList<DetailLayout*> sections_;
    ViralIndexLayout* viral_;
};

} // namespace analytics
