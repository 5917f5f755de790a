#pragma once

// The flow detail's walk through related records: "查看关联记录" and its
// hover menu.

#include "finance/models/finance_flow.h"
#include "foundation/core/one_shot_timer.h"
#include "finance/ui/ledger/detail_fields.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace foundation {
class AppButton;
} // namespace foundation

namespace finance {

class RelatedRecordsPopup;

// "查看关联记录": a hover menu of the flow's related records that stays
// open while the pointer is over the anchor or the menu, with 200 ms of
// grace to cross between them.
class RelatedRecordsMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds closeDelay{200};
    static constexpr int largest = 320;
    static constexpr int panelInset = 22;

    // `panel` is the dialog's panel, which the menu measures and opens in.
    RelatedRecordsMenu(QWidget* panel, QList<FinanceRelatedFlow> children, std::function<void(DomainId)> onShow,
                       TimerFactory timers = {}, QWidget* parent = nullptr);
    ~RelatedRecordsMenu() override;

    void open();
    void scheduleClose();
    void close();
    bool isOpen() const;
    foundation::AppButton* anchor() const { return anchor_; }
    QWidget* menu() const;
    int offset() const { return offset_; }
    QSize maxSize() const { return maxSize_; }
    bool closePending() const { return timer_->active(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class RelatedRecordsPopup;
    void cancelClose();
    void place();
    void activate(const DomainId& id);

    QPointer<QWidget> panel_;
    QList<FinanceRelatedFlow> children_;
    std::function<void(DomainId)> onShow_;
    std::unique_ptr<foundation::OneShotTimer> timer_;
    foundation::AppButton* anchor_;
    QPointer<RelatedRecordsPopup> popup_;
    int offset_ = 0;
    QSize maxSize_{largest, largest};
};

} // namespace finance
