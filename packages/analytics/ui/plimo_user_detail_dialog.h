#pragma once

// One Plimo user's detail: profile, figures, orders with their refund state
// and actions, coupons and the milestone timeline. It leads on to the
// invitees, the AI details and the inviter's own detail.

#include "analytics/view_models/plimo_user_detail_view_model.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;

namespace foundation {
class AppButton;
}

namespace analytics {

class DetailRefundFlow;

using DeleteAction = std::function<QCoro::Task<bool>()>;

// What the channel cell of an order shows.
struct ChannelCell {
    QString channel;           // the channel's name, or empty
    bool partialNote = false;  // "部分退款" beside the channel
    bool abnormal = false;
    bool refunded = false;
    bool actionShown = false;
    QString actionText;        // the action's label when shown
    bool actionEnabled = false;
    QString actionTooltip;     // empty: none
    QString stateText;         // when the action is not shown
    QString tradeLine;         // "支付单号：…"

    friend bool operator==(const ChannelCell&, const ChannelCell&) = default;
};
ChannelCell channelCell(const PlimoUserDetailViewModel& model, const UserOrder& order, bool submitting);

// The milestone rows: progress, stage label and the milestone label matched.
struct MilestoneRow {
    int progress;
    QString stage;
    QString milestone;
};
const std::vector<MilestoneRow>& milestoneRows();

// "9999", "1.2万".
QString tokenText(std::int64_t n);

class DetailDialog : public QWidget {
    Q_OBJECT
public:
    DetailDialog(PlimoUserDetailViewModel* model, DeleteAction onDelete, QWidget* parent = nullptr);
    ~DetailDialog() override;

    bool refunding() const;
    const QSet<DomainId>& submittingOrderIds() const;
    bool deleting() const noexcept { return deleting_; }
    PlimoUserDetailViewModel* model() const { return model_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitWindow();
    void sync();
    void syncPayments();
    QWidget* buildBody(const PlimoUserDetail& detail);
    QWidget* buildSkeleton();
    QWidget* buildOrders(const PlimoUserDetail& detail);
    QWidget* buildTimeline(const PlimoUserDetail& detail);
    QWidget* buildChannel(const UserOrder& order);
    QCoro::Task<void> remove();
    QCoro::Task<void> openInviter(DomainId inviterId);
    QCoro::Task<void> openAi();
    QCoro::Task<void> openInvitees();
    void relayout();

    QPointer<PlimoUserDetailViewModel> model_;
    QPointer<QWidget> window_;
    DeleteAction onDelete_;
    DetailRefundFlow* flow_;
    bool deleting_ = false;
    bool wide_ = true;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* ordersHolder_ = nullptr;
    QLabel* incomeValue_ = nullptr;
    QLabel* footerText_ = nullptr;
    foundation::AppButton* deleteButton_ = nullptr;
    std::optional<PlimoUserDetail> shown_;
};

// Shows the dialog until it closes, then disposes the model, also when showing failed.
QCoro::Task<void> showPlimoUserDetail(QWidget* context, std::unique_ptr<PlimoUserDetailViewModel> model,
                                      DeleteAction onDelete = {});

} // namespace analytics
