#pragma once

// One side of the ledger as a card: the header with the side, the filter
// button, the search field and the add button; the scrolling rows of flows
// with their amount, channel, account, time and processing marks; paging by
// scrolling; the loading, error and retry states; and faded edges while the
// list can scroll further. The card owns no data: it re-syncs from its list
// view model, reusing the rows of flows it already shows.

#include "finance/models/finance_flow.h"
#include "finance/ui/ledger/flow_status.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace foundation {
class AppButton;
class AppSearchField;
class ErrorToastListener;
} // namespace foundation

namespace finance {

class FinanceFlowsViewModel;
class FinanceViewModel;
class FlowRow;

// The 7-px fade at one edge of a scroll area, shown while more than half a
// pixel remains to scroll towards that edge.
class FlowScrollFade : public QWidget {
    Q_OBJECT
public:
    FlowScrollFade(QScrollArea* controller, bool top, QString fadeKey, QWidget* parent);
    bool showing() const noexcept { return showing_; }
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QScrollArea> controller_;
    bool top_;
    QString fadeKey_;
    bool showing_ = false;
};

class FlowCard : public QWidget {
    Q_OBJECT
public:
    using OnOpen = std::function<void(const FinanceFlowSummary&)>;

    FlowCard(FinanceFlowsViewModel* model, int height, FinanceViewModel* finance, std::function<void()> onCreate,
             OnOpen onOpen, OnOpen onOpenAccount, QWidget* parent = nullptr);
    ~FlowCard() override;

    bool income() const;
    QString prefix() const;
    QColor accent() const;
    QColor accentForeground() const;
    QColor searchColor() const;

    // The filter button's label and whether any filter is set.
    QString filterLabel() const;
    void setCardHeight(int height);
    // Re-syncs from the list; called on every notification.
    void sync();
    QScrollArea* scroll() const noexcept { return scroll_; }
    int rowCount() const { return static_cast<int>(flows_.size()); }
    std::int64_t seenReset() const noexcept { return seenReset_; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QString> filterItems() const;
    void syncHeader();
    void syncRows();
    void scheduleAfterBuild();
    void afterBuild();
    void maybeLoadMore();
    // Makes the rows in view, and those within a screen of it a turn later.
    void buildNearView();
    // Makes the row at `index` in the room its stand-in held.
    FlowRow* realise(int index);
    // The stand-ins take the height of a made row at the list's width.
    void syncEstimate();
    QSpacerItem* standIn() const;
    QCoro::Task<void> openFilter();

    QPointer<FinanceFlowsViewModel> model_;
    QPointer<FinanceViewModel> finance_;
    std::function<void()> onCreate_;
    OnOpen onOpen_;
    OnOpen onOpenAccount_;
    int height_;
    std::int64_t seenReset_ = -1;
    bool afterBuildPending_ = false;
    bool buildingRows_ = false;
    enum class BuildAhead { None, Queued, Running };
    BuildAhead buildAheadPending_ = BuildAhead::None;

    QWidget* column_ = nullptr;
    QWidget* sidePill_ = nullptr;
    QAbstractButton* filter_ = nullptr;
    foundation::AppSearchField* search_ = nullptr;
    foundation::AppButton* add_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    QWidget* listPage_ = nullptr;
    QWidget* retryPage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* footerSpinner_ = nullptr;
    foundation::AppButton* footerRetry_ = nullptr;
    FlowScrollFade* fadeTop_ = nullptr;
    FlowScrollFade* fadeBottom_ = nullptr;
    foundation::ErrorToastListener* toasts_ = nullptr;
    // Every listed flow, and its row once made (null until then): rows
    // away from the view are stand-ins of the estimated height, so a
    // ledger of thousands of flows makes and styles only what is seen.
    QList<FinanceFlowSummary> flows_;
    QList<FlowRow*> rows_;
    int estimate_ = 70;
    // Made rows follow this hidden widget in the focus chain, in list order,
    // where the rows would stand had they all been made with the first page.
    QWidget* focusAnchor_ = nullptr;
};

} // namespace finance
