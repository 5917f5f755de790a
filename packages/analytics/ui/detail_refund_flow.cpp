/*
 * Takes one order through its refund, from the press of the action to the toast that reports the
 * outcome. A plain refund asks for the password and submits; a recovery first asks whether the
 * cause was solved, then fetches a fresh preview and compares it with what was confirmed. Each
 * wait may outlive the flow, the dialog or the model, so the steps recheck these before going on.
 * Two states drive the table through changed(): one flag for the whole flow and a set of orders
 * whose request has been sent.
 */
#include "analytics/ui/detail_refund_flow.h"

#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace analytics {

namespace {

// An absent or blank message falls back to a general text, so the confirmation never shows an
// empty reason.
QString failureText(const std::optional<QString>& message)
{
    if (!message || message->trimmed().isEmpty()) {
        return QStringLiteral("退款异常");
    }
    return message->trimmed();
}

} // namespace

DetailRefundFlow::DetailRefundFlow(PlimoUserDetailViewModel* model, QWidget* dialog, QObject* parent)
    : QObject(parent), model_(model), dialog_(dialog)
{
}

// Both pointers clear themselves when their object is destroyed; a model that still exists but was
// disposed counts as closed as well.
bool DetailRefundFlow::dialogOpen() const
{
    return dialog_ && model_ && !model_->disposed();
}

void DetailRefundFlow::showModelError()
{
    if (dialogOpen() && model_->error()) {
        foundation::AppToast::error(dialog_, *model_->error());
    }
}

void DetailRefundFlow::setRefunding(bool on)
{
    refunding_ = on;
    emit changed();
}

void DetailRefundFlow::setSubmitting(const DomainId& id, bool on)
{
    if (on) {
        submitting_.insert(id);
    } else {
        submitting_.remove(id);
    }
    emit changed();
}

QCoro::Task<void> DetailRefundFlow::refund(UserOrder order)
{
    // A second press is dropped while a flow runs. The flag is set before the first co_await, so
    // two presses cannot both get past this test.
    if (refunding_ || !model_ || !model_->canRefundOrder(order)) {
        co_return;
    }
    // The flow can be destroyed during any co_await. Test this pointer after each one before
    // touching a member.
    QPointer<DetailRefundFlow> self(this);
    setRefunding(true);
    // Every way out below clears the flag, also a failure.
    struct Clear {
        // Guarded because this destructor may run when the coroutine ends after the flow is
        // already gone.
        QPointer<DetailRefundFlow> flow;
        ~Clear()
        {
            if (flow) {
                flow->setRefunding(false);
            }
        }
    } clear{self};

    // This plain pointer is used only up to the first co_await; later steps go through model_,
    // which notices a deleted model.
    PlimoUserDetailViewModel* model = model_;
    const bool recovery = model->canResumeRefund(order) || model->canRetryRecoveryBatch(order);
    // A batch that can be retried brings its own stored preview, and the number, code and message
    // to confirm then come from it; otherwise they come from the order's current refund.
    const auto stored = model->canRetryRecoveryBatch(order) ? model->recoveryPreview(order) : std::nullopt;
    // What the administrator is about to confirm.
    const auto confirmedNumber = stored ? std::optional<QString>(stored->refundNo) : model->refundNumber(order);
    const auto confirmedCode = stored ? stored->failureCode : model->refundFailureCode(order);
    const auto confirmedMessage = stored ? stored->failureMessage : model->refundFailureMessage(order);

    if (recovery) {
        const bool yes = co_await confirmRefundRecovery(order, stored);
        if (!self || !yes || !dialogOpen() || !model_->canRefundOrder(order)) {
            co_return;
        }
    }
    const auto password = co_await foundation::showAdminPasswordDialog(dialog_);
    // A dismissed and an empty password both end the flow silently. Eligibility is asked again
    // because the order may have changed while the dialog was open.
    if (!self || !password || password->isEmpty() || !dialogOpen() || !model_->canRefundOrder(order)) {
        co_return;
    }
    std::optional<QString> batchId;
    if (recovery) {
        const auto preview = co_await model_->prepareRefundRecovery(order, *password);
        if (!self || !dialogOpen()) {
            co_return;
        }
        if (!preview) {
            showModelError();
            co_return;
        }
        // If the code shown was A and the fresh preview says B, the answer given no longer covers
        // the present cause: the preview is discarded, the data is reloaded and no refund is sent.
        const bool unchanged = preview->refundNo == confirmedNumber &&
                               sameTrimmed(preview->failureCode, confirmedCode) &&
                               sameTrimmed(preview->failureMessage, confirmedMessage);
        if (!unchanged) {
            // The cause changed since the administrator said it was solved.
            model_->discardUnsubmittedRecoveryPreview(order);
            co_await model_->refresh();
            if (self && dialogOpen()) {
                foundation::AppToast::info(dialog_, QStringLiteral("退款失败原因已变化，请重新确认"));
            }
            co_return;
        }
        if (!model_->canExecuteRecoveryPreview(order, *preview)) {
            co_return;
        }
        // Stays unset for a plain refund, so the model receives a batch only in a recovery.
        batchId = preview->batchId;
    }
    // The order is marked only now, after password and preview, whereas the flow's own flag has
    // been on since the press.
    setSubmitting(order.id, true);
    std::optional<PlimoOrderRefund> receipt;
    try {
        receipt = co_await model_->refund(order, *password, batchId);
    } catch (...) {
        // The model turns every failure into its error; nothing reaches here.
    }
    if (!self) {
        co_return;
    }
    if (dialogOpen()) {
        setSubmitting(order.id, false);
    }
    if (!dialogOpen()) {
        co_return;
    }
    if (!receipt) {
        showModelError();
        co_return;
    }
    // With neither a model error nor a recovery batch, just these two statuses raise a toast; any
    // other receipt ends quietly.
    if (!model_->error() && !receipt->recoveryBatch) {
        if (receipt->status == QLatin1String("REJECTED")) {
            foundation::AppToast::error(dialog_, QStringLiteral("退款已被拒绝"));
        } else if (receipt->status == QLatin1String("CANCELED")) {
            foundation::AppToast::error(dialog_, QStringLiteral("退款已取消"));
        }
    }
}

QCoro::Task<bool> DetailRefundFlow::confirmRefundRecovery(UserOrder order,
                                                          std::optional<PlimoRefundRecoveryPreview> stored)
{
    const QString failure = failureText(stored ? stored->failureMessage
                                               : (model_ ? model_->refundFailureMessage(order) : std::nullopt));
    // The text is captured by value, so the builder depends on neither the flow nor the model when
    // it runs.
    auto builder = [failure]() -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("refund-recovery-dialog"));
        box->setMinimumWidth(360);
        box->setMaximumWidth(520);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(16);
        layout->addWidget(new foundation::AppDialogHeader(foundation::AppDialogHeader::titleText(QStringLiteral("退款异常")),
                                                          nullptr, [box] { foundation::closeAppDialog(box, false); }));
        auto* reason = new QLabel(failure);
        reason->setObjectName(QStringLiteral("refund-recovery-reason"));
        reason->setWordWrap(true);
        reason->setTextFormat(Qt::PlainText);
        layout->addWidget(reason);
        auto* question = new QLabel(QStringLiteral("是否已经解决该问题？"));
        question->setObjectName(QStringLiteral("refund-recovery-question"));
        question->setWordWrap(true);
        layout->addWidget(question);
        auto* footer = new QHBoxLayout;
        footer->setSpacing(12);
        footer->addStretch();
        auto* no = new foundation::DialogActionButton(QStringLiteral("否"), [box] { foundation::closeAppDialog(box, false); },
                                                      QStringLiteral("default"));
        no->setObjectName(QStringLiteral("refund-recovery-no"));
        auto* yes = new foundation::DialogActionButton(QStringLiteral("是"), [box] { foundation::closeAppDialog(box, true); },
                                                       QStringLiteral("primary"));
        yes->setObjectName(QStringLiteral("refund-recovery-confirm"));
        footer->addWidget(no);
        footer->addWidget(yes);
        layout->addLayout(footer);
        return box;
    };
    if (!dialog_) {
        co_return false;
    }
    const auto answer = co_await foundation::showAppDialog<bool>(dialog_, builder);
    // Closing without an answer counts as "否". No member is touched after the wait, so the flow
    // may be gone by then.
    co_return answer.value_or(false);
}

} // namespace analytics
