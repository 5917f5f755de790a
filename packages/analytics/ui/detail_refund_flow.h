#pragma once

// The refund action of the user detail dialog's order table: one refund flow
// at a time, the recovery confirmation for a refund the channel could not
// finish, the administrator password (asked once, sent with the recovery
// preview and again with the refund) and the toasts of the outcome.

#include "analytics/view_models/plimo_user_detail_view_model.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace analytics {

class DetailRefundFlow : public QObject {
    Q_OBJECT
public:
    // `dialog` is the detail dialog: the flow ends quietly once it is gone.
    DetailRefundFlow(PlimoUserDetailViewModel* model, QWidget* dialog, QObject* parent = nullptr);

    bool refunding() const noexcept { return refunding_; }
    // Orders whose refund request is on its way ("正在退款").
    const QSet<DomainId>& submittingOrderIds() const noexcept { return submitting_; }

    // The order's refund action was pressed.
    QCoro::Task<void> refund(UserOrder order);
    // "是否已经解决该问题？"; true only on "是".
    QCoro::Task<bool> confirmRefundRecovery(UserOrder order, std::optional<PlimoRefundRecoveryPreview> stored);

signals:
    void changed();

private:
    bool dialogOpen() const;
    void showModelError();
    void setRefunding(bool on);
    void setSubmitting(const DomainId& id, bool on);

    QPointer<PlimoUserDetailViewModel> model_;
    QPointer<QWidget> dialog_;
    bool refunding_ = false;
    QSet<DomainId> submitting_;
};

} // namespace analytics
