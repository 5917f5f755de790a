#pragma once

// The finance page's trend card: title by granularity, the six-entry legend,
// the 日/周/月 switch, the daily-target button (write right only) and the
// chart with the summed daily targets as dashed lines.

#include "finance/ui/ledger/trend_plot.h"
#include "finance/view_models/ledger/finance_trend_targets.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace foundation {
class ActionButton;
class AppButton;
class AppSpinner;
} // namespace foundation

namespace finance {

class FinanceViewModel;

// The soft tint along the inner top edge of the selected granularity capsule.
class CapsuleInnerShadowPainter {
public:
    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const CapsuleInnerShadowPainter&) const { return false; }
};

// One option of the granularity switch.
class TrendGranularityOption : public QWidget {
    Q_OBJECT
public:
    TrendGranularityOption(QString code, QString label, std::function<void(const QString&)> onTap,
                           QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const noexcept { return selected_; }
    const QString& code() const noexcept { return code_; }
    const QString& label() const noexcept { return label_; }
    void setOnTap(std::function<void(const QString&)> onTap) { onTap_ = std::move(onTap); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString code_;
    QString label_;
    bool selected_ = false;
    std::function<void(const QString&)> onTap_;
};

// 日, 周, 月 in a capsule; a tap calls back with the option's code.
class TrendGranularityBar : public QWidget {
    Q_OBJECT
public:
    TrendGranularityBar(QString granularity, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
    void sync(const QString& granularity, std::function<void(const QString&)> onChanged);
    TrendGranularityOption* option(const QString& code) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<TrendGranularityOption*> options_;
};

class TrendCard : public QWidget {
    Q_OBJECT
public:
    explicit TrendCard(FinanceViewModel* model, QWidget* parent = nullptr);
    ~TrendCard() override;

    // Re-syncs from the view model in place.
    void sync();

    FinanceTrendTargets* targets() const noexcept { return targets_.get(); }
    TrendPlot* plot() const noexcept { return plot_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    FinanceTrendTargets& ensureTargets();
    QCoro::Task<void> openTargets();
    void syncTargetButton();

    QPointer<FinanceViewModel> model_;
    std::unique_ptr<FinanceTrendTargets> targets_;
    QLabel* title_;
    TrendGranularityBar* granularity_;
    foundation::AppButton* targetButton_ = nullptr;
    QWidget* body_;
    foundation::AppSpinner* spinner_;
    foundation::ActionButton* retry_;
    TrendPlot* plot_;
};

} // namespace finance
