/*
 * Shows one user's details in an app dialog and lets staff refund orders, delete the user or open
 * related dialogs. showPlimoUserDetail owns the view model and lends it to DetailDialog, which
 * starts the loading and redraws on notifications. Model changes go through sync, which swaps the
 * whole scroll body; payment and refund changes go through syncPayments, which refills just the
 * orders and the income figure inside that body. So buildBody has to create those holders before
 * syncPayments can fill them. Actions are coroutines that can outlast the dialog, hence their
 * QPointer guards.
 */
#include "analytics/ui/plimo_user_detail_dialog.h"
#include "foundation/core/detached_task.h"
#include "foundation/ui/feedback/detached_task_toast.h"

#include "analytics/ui/ai_dialog.h"
#include "analytics/ui/detail_refund_flow.h"
#include "analytics/ui/invitees_dialog.h"
#include "analytics/ui/user_visuals.h"
#include "analytics/view_models/plimo_user_ai_view_model.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"

#include <QAccessible>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace foundation;

namespace analytics {

namespace {

// A missing channel gives an empty string, and a code with no translation is shown as it came, so
// a new channel stays visible in the table.
QString channelName(const std::optional<QString>& channel)
{
    if (!channel) {
        return {};
    }
    if (*channel == QLatin1String("WXPAY") || *channel == QLatin1String("WECHAT")) {
        return QStringLiteral("微信支付");
    }
    if (*channel == QLatin1String("ALIPAY")) {
        return QStringLiteral("支付宝");
    }
    return *channel;
}

// Missing, empty and whitespace-only text count as the same thing, so callers can go straight to
// their fallback wording.
bool blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// Dereferencing the optional is fine here because blank has already ruled out the missing case.
QString failureText(const std::optional<QString>& text)
{
    return blank(text) ? QStringLiteral("退款异常") : text->trimmed();
}

// Comparing an optional with a string is false when the optional is empty, so no separate check is
// needed. Unlike channelName, an unrecognised code is not shown but shares the "no record" text
// with a missing one.
QString sourceText(const std::optional<QString>& source)
{
    if (source == QStringLiteral("KOL_INVITE")) {
        return QStringLiteral("KOL邀请");
    }
    if (source == QStringLiteral("USER_INVITE")) {
        return QStringLiteral("用户邀请");
    }
    if (source == QStringLiteral("ORGANIC")) {
        return QStringLiteral("自然访问");
    }
    return QStringLiteral("暂无记录");
}

QLabel* label(const QString& text, int size = 13, int weight = 400)
{
    auto* l = new QLabel(text);
    // QLabel guesses the format by default. Nicknames, coupon names and order texts come from
    // data, so plain text keeps any markup in them from being rendered.
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppTheme::font(size, weight));
    return l;
}

QLabel* muted(const QString& text, int size = 12)
{
    auto* l = label(text, size);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(StatusColors::info).name()));
    return l;
}

// A width of 0 leaves the width to the layout, so the block stretches across its row or table
// cell; the height is always fixed.
QWidget* block(int width, int height)
{
    auto* b = new QFrame;
    b->setFixedHeight(height);
    if (width > 0) {
        b->setFixedWidth(width);
    }
    b->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.18); border-radius: 4px;"));
    return b;
}

// The bands follow the steps in milestoneRows: 9 to 45, 54 to 81, 90 alone, and the rest, which
// there means 99 and 100. The 90 test is for equality, so a new step at 85 or 95 would take the
// last colour.
QColor bandColor(int progress)
{
    if (progress <= 45) {
        return QColor(0xFFF0B900);
    }
    if (progress <= 81) {
        return QColor(0xFF40AEFF);
    }
    if (progress == 90) {
        return QColor(0xFF9B79FF);
    }
    return QColor(0xFF6FCB00);
}

// The timeline's marker: filled with a check when reached, hollow when not.
class MilestoneMarker : public QWidget {
public:
    // The width of 20 puts the centre line at x = 10, which the drawing coordinates below rely on.
    // The minimum height of 24 leaves room for the dot, which ends at y = 17.
    MilestoneMarker(QColor color, bool reached, bool last) : color_(color), reached_(reached), last_(last)
    {
        setFixedWidth(20);
        setMinimumHeight(24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF dot(3, 3, 14, 14);
        // The connector runs from the dot's lower edge at y = 17 to the bottom of the widget, so
        // its length follows the row height: a 48 high row gets 31 pixels. The last row has
        // nothing to connect to. An unreached step keeps its colour at a quarter of the opacity.
        if (!last_) {
            QColor line = color_;
            line.setAlphaF(reached_ ? 1.0 : 0.25);
            p.setPen(QPen(line, 2));
            p.drawLine(QPointF(10, 17), QPointF(10, height()));
        }
        if (reached_) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_);
            p.drawEllipse(dot);
            p.setPen(QPen(Qt::white, 1.6));
            p.drawPolyline(QPolygonF({QPointF(6.5, 10), QPointF(9, 12.5), QPointF(13.5, 7.5)}));
        } else {
            QColor hollow = color_;
            hollow.setAlphaF(0.5);
            p.setPen(QPen(hollow, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(dot);
        }
    }

private:
    QColor color_;
    bool reached_;
    bool last_;
};

} // namespace

const std::vector<MilestoneRow>& milestoneRows()
{
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order matters: buildTimeline draws the rows as listed and ends the
    // connecting line at the final entry.
    static const std::vector<MilestoneRow> rows{
        {9, QStringLiteral("首次登录"), QStringLiteral("首次登录")},
        {18, QStringLiteral("首次传高清头像"), QStringLiteral("上传高清头像")},
        {27, QStringLiteral("首次选性别"), QStringLiteral("提交性别信息")},
        {36, QStringLiteral("首次加载解析"), QStringLiteral("进入头像分析")},
        {45, QStringLiteral("查看头像解析"), QStringLiteral("查看头像分析")},
        {54, QStringLiteral("填年龄状态"), QStringLiteral("提交婚恋信息")},
        {63, QStringLiteral("解锁改善思路"), QStringLiteral("申请解锁焕启")},
        {72, QStringLiteral("加载改善思路"), QStringLiteral("加载焕启方案")},
        {81, QStringLiteral("查看改善思路"), QStringLiteral("查看焕启方案")},
        {90, QStringLiteral("检查候选头像"), QStringLiteral("提交头像检查")},
        {99, QStringLiteral("申请AI生图内测"), QString()},
        {100, QStringLiteral("用AI生成头像"), QString()},
    };
    return rows;
}

// Below 10000 the exact count is shown, above it units of ten thousand with one decimal: 9999
// stays "9999", 10000 becomes "1.0万" and 12345 becomes "1.2万".
QString tokenText(std::int64_t n)
{
    if (n < 10000) {
        return QString::number(n);
    }
    return QString::number(static_cast<double>(n) / 10000.0, 'f', 1) + QStringLiteral("万");
}

// Works out the texts and flags of one order's channel cell without creating widgets; buildChannel
// draws the result. The flags build on each other in order: abnormal, then refunded, then
// actionShown, and the last decides whether the cell carries an action or a state text. The
// submitting argument is the local knowledge that a refund request is on its way, which counts as
// pending whatever the model says.
ChannelCell channelCell(const PlimoUserDetailViewModel& model, const UserOrder& order, bool submitting)
{
    ChannelCell cell;
    const auto refundStatus = model.refundStatus(order);
    const bool pending = submitting || model.isRefundPending(order);
    const bool manual = refundStatus == QStringLiteral("MANUAL");
    const bool unknown = model.isRefundUnknown(order);
    const bool retry = model.canRetryRecoveryBatch(order);
    // An unknown refund result is abnormal only when it came with a failure code or message.
    // Without either it is merely unconfirmed, so it gets the waiting text further down and no
    // action.
    cell.abnormal = manual || retry || model.canResumeRefund(order) ||
                    (unknown && (!blank(model.refundFailureCode(order)) || !blank(model.refundFailureMessage(order))));
    // A manual or pending refund keeps the cell from reading as refunded, even when the order
    // status already says FULLY_REFUNDED.
    cell.refunded = !manual && !pending &&
                    (order.status == QStringLiteral("FULLY_REFUNDED") || refundStatus == QStringLiteral("SUCCEEDED"));
    // An abnormal order shows its action even while the model reports it pending; only a running
    // submission hides it. A normal order must be paid or partly refunded with no refund pending,
    // unknown or finished. For example, PAID with nothing else set shows the action, while PAID
    // with a pending refund shows a state text.
    cell.actionShown =
        !submitting && (cell.abnormal || (!cell.refunded && !pending && !unknown &&
                                          (order.status == QStringLiteral("PAID") ||
                                           order.status == QStringLiteral("PARTIAL_REFUNDED"))));
    cell.channel = channelName(order.channel);
    // The note tells the user that part of the money has already gone back. An abnormal order
    // leaves it out, so the failure text stands alone beside the channel.
    cell.partialNote = order.status == QStringLiteral("PARTIAL_REFUNDED") && !cell.abnormal;
    if (cell.actionShown) {
        // A retryable batch is tested first because its message comes from the recovery preview,
        // not from the order's own refund. A missing preview or blank message falls back to the
        // general failure wording. An order that is abnormal only because its refund can be
        // resumed reaches the last branch and keeps the ordinary refund wording.
        if (retry) {
            const auto preview = model.recoveryPreview(order);
            cell.actionText = failureText(preview ? preview->failureMessage : std::nullopt);
        } else if (manual || unknown) {
            cell.actionText = failureText(model.refundFailureMessage(order));
        } else {
            cell.actionText = QStringLiteral("退款");
        }
        // Shown and enabled are separate: an action the model does not allow stays visible, and
        // its tooltip explains why. Lack of edit permission is named first, then the order's own
        // reason, then a general sentence. An abnormal order repeats its failure text instead,
        // which helps when the cell cuts it short.
        cell.actionEnabled = model.canRefundOrder(order);
        if (cell.abnormal) {
            cell.actionTooltip = cell.actionText;
        } else if (!cell.actionEnabled) {
            cell.actionTooltip = model.canEdit() ? (blank(order.refundUnavailableReason)
                                                        ? QStringLiteral("该订单当前不可退款")
                                                        : *order.refundUnavailableReason)
                                                 : QStringLiteral("退款需要用户管理的编辑权限");
        }
    } else if (cell.refunded) {
        cell.stateText = QStringLiteral("已退款");
    } else if (submitting) {
        // The running submission is tested before the unknown result, so a new attempt at an
        // unconfirmed refund reads as being in progress. Unknown in turn comes before pending, so
        // an order that is both asks for confirmation.
        cell.stateText = QStringLiteral("正在退款");
    } else if (unknown) {
        cell.stateText = QStringLiteral("退款结果待确认");
    } else if (pending) {
        cell.stateText = QStringLiteral("正在退款");
    } else if (order.status == QStringLiteral("PAID")) {
        cell.stateText = QStringLiteral("已支付");
    } else if (order.status == QStringLiteral("PARTIAL_REFUNDED")) {
        cell.stateText = QStringLiteral("部分退款");
    } else if (order.status == QStringLiteral("FULLY_REFUNDED")) {
        cell.stateText = QStringLiteral("已退款");
    } else {
        // A status with no wording of its own is shown as its raw code.
        cell.stateText = order.status;
    }
    cell.tradeLine = QStringLiteral("支付单号：") + (blank(order.thirdTradeNo) ? QStringLiteral("—") : *order.thirdTradeNo);
    return cell;
}

// The dialog borrows the model, which has to stay alive while the dialog uses it;
// showPlimoUserDetail sees to that. The layout is built and the signals are connected before any
// loading starts, so no notification finds a half-built dialog.
DetailDialog::DetailDialog(PlimoUserDetailViewModel* model, DeleteAction onDelete, QWidget* parent)
    : QWidget(parent), model_(model), onDelete_(std::move(onDelete)), flow_(new DetailRefundFlow(model, this, this))
{
    setObjectName(QStringLiteral("plimo-user-detail-dialog"));
    window_ = parent != nullptr ? parent->window() : nullptr;
    // This runs before scroll_ exists. It can, because Qt holds back the resize event of a hidden
    // widget until it is shown, and resizeEvent reads scroll_.
    fitWindow();
    if (window_ != nullptr) {
        // The dialog has a fixed size and would not notice the host window changing, so it watches
        // that window and refits itself in eventFilter.
        window_->installEventFilter(this);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* title = AppDialogHeader::titleText(QStringLiteral("普丽摩用户 · 查看用户详情"));
    title->setFont(AppTheme::font(21, 600));
    layout->addWidget(new AppDialogHeader(title, nullptr, [this] { closeAppDialog(this); }));
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("plimo-detail-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selectors name the body and the skeleton by object name, so both let the dialog
    // background through while the widgets inside them keep their own styles. Renaming either
    // object would break the match.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#plimo-detail-body,"
                                          " QScrollArea > QWidget > QWidget#plimo-detail-skeleton { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.3);"));
    layout->addWidget(divider);
    auto* footer = new QHBoxLayout;
    footerText_ = muted(QStringLiteral("时间按北京时间显示"));
    footerText_->setObjectName(QStringLiteral("plimo-detail-footer"));
    footer->addWidget(footerText_, 1);
    // Without a delete action there is no button at all, and deleteButton_ stays unset, which sync
    // checks for.
    if (onDelete_) {
        deleteButton_ = new AppButton(QStringLiteral("删除"));
        deleteButton_->setObjectName(QStringLiteral("plimo-user-detail-delete"));
        deleteButton_->setType(QStringLiteral("danger"));
        footer->addWidget(deleteButton_);
    }
    auto* save = new AppButton(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("plimo-user-detail-save"));
    save->setType(QStringLiteral("primary"));
    save->setToolTip(QStringLiteral("当前资料没有可保存的修改"));
    footer->addWidget(save);
    layout->addLayout(footer);

    // The listener asks the model for its error later on, so it holds a QPointer: once the model
    // is gone it reports no error instead of reading a dead object.
    new ErrorToastListener(this, model, [guarded = QPointer<PlimoUserDetailViewModel>(model)] {
        return guarded ? guarded->error() : std::nullopt;
    });
    new ErrorToastListener(this, &model->paymentsNotifier(), [guarded = QPointer<PlimoUserDetailViewModel>(model)] {
        if (!guarded) {
            return std::optional<QString>{};
        }
        // A failure in the refund rows takes precedence, so when both errors are set only that one
        // is reported by this listener.
        return guarded->refundRowsError() ? guarded->refundRowsError() : guarded->paymentsError();
    });
    // Two levels of redraw: the model's own signal may replace the whole body, while the payments
    // notifier and the refund flow touch just the orders and income. That keeps refund progress
    // from disturbing the rest of the dialog.
    connect(model, &DisposeGuard::changed, this, &DetailDialog::sync);
    connect(&model->paymentsNotifier(), &DisposeGuard::changed, this, &DetailDialog::syncPayments);
    connect(flow_, &DetailRefundFlow::changed, this, &DetailDialog::syncPayments);
    // Opening starts the refund checks, then the first load.
    model->startRefundStatusChecks();
    foundation::startDetachedWithToast(model->refresh(), this);
    // Called after refresh has been started, so the first picture reflects whatever state the
    // model is in by then.
    sync();
}

DetailDialog::~DetailDialog()
{
    // Matches the start in the constructor and the restart in openInviter, so the checks do not go
    // on after the dialog has closed.
    if (model_) {
        model_->stopRefundStatusChecks();
    }
}

bool DetailDialog::refunding() const
{
    return flow_->refunding();
}

const QSet<DomainId>& DetailDialog::submittingOrderIds() const
{
    return flow_->submittingOrderIds();
}

// 900 wide, or narrower in a small window, whose height it follows too.
void DetailDialog::fitWindow()
{
    // Leaves a margin of 40 across and 60 down inside the window. The fallback room of 1280 by 820
    // gives 900 by 760, and an 800 wide window gives 760. Neither side goes below 360, even if the
    // window is smaller.
    const QSize room = window_ != nullptr ? window_->size() : QSize(1280, 820);
    setFixedSize(std::clamp(room.width() - 40, 360, 900), std::clamp(room.height() - 60, 360, 820));
}

bool DetailDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the host window's resizing matters here. The event is passed on to the base class and
    // not swallowed, so the window still handles it itself.
    if (watched == window_ && event->type() == QEvent::Resize) {
        fitWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void DetailDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The widget toolkit has no text scale of its own here, so the factor is 1.
    const bool wide = scroll_->width() >= 820;
    // At the full width of 900 the side margins of 24 leave 852 for the scroll area, which is
    // wide; the switch comes at a dialog width of 868. Clearing shown_ is what forces the rebuild:
    // the detail has not changed, so sync would otherwise return early and keep the old
    // arrangement.
    if (wide != wide_) {
        wide_ = wide;
        shown_.reset();
        sync();
    }
}

// Brings the delete button, footer and body in line with the model. The button and footer come
// before the early return because deleting_ is not part of the detail: remove relies on this call
// to switch the button's handler although the body stays as it is.
void DetailDialog::sync()
{
    if (!model_) {
        return;
    }
    const auto detail = model_->data();
    if (deleteButton_ != nullptr) {
        if (deleting_) {
            // An empty handler while a deletion runs makes further presses do nothing; the next
            // sync after deleting_ is cleared puts the real one back.
            deleteButton_->setOnPressed({});
        } else {
            deleteButton_->setOnPressed([this] { foundation::startDetachedWithToast(remove(), this); });
        }
    }
    if (detail) {
        footerText_->setText(QStringLiteral("最近访问 ") + userTime(detail->user.lastVisitTime) + QStringLiteral("   共访问") +
                             QString::number(detail->user.visitCount) + QStringLiteral("次"));
    } else {
        footerText_->setText(QStringLiteral("时间按北京时间显示"));
    }
    // The body is rebuilt only when the shown detail changes, so scrolling survives other notifications.
    if (detail && shown_ && *detail == *shown_ && body_ != nullptr) {
        return;
    }
    QWidget* next = nullptr;
    // Existing detail wins over the loading and error states, so a reload keeps the old content on
    // screen. With no detail, an error shows the skeleton too, since the message itself comes from
    // the error listener. The "no data" text is left for a model that is neither loading nor
    // failed.
    if (detail) {
        next = buildBody(*detail);
    } else if (model_->loading() || model_->error()) {
        next = buildSkeleton();
    } else {
        auto* empty = label(QStringLiteral("暂无可显示数据"));
        empty->setAlignment(Qt::AlignCenter);
        next = empty;
    }
    shown_ = detail;
    // Read before setWidget, because QScrollArea deletes its old widget there and the bar adjusts
    // to the new one. The bar limits the restored value to its own range, so a shorter body does
    // not scroll past its end.
    const int scroll = scroll_->verticalScrollBar() != nullptr ? scroll_->verticalScrollBar()->value() : 0;
    body_ = next;
    scroll_->setWidget(next);
    scroll_->verticalScrollBar()->setValue(scroll);
}

// Grey blocks in roughly the order of the real body: a 64 high profile, two strips, three figure
// tiles and then rows. The blocks carry no text, so the accessible name is what tells a screen
// reader that loading is in progress.
QWidget* DetailDialog::buildSkeleton()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("plimo-detail-skeleton"));
    box->setAccessibleName(QStringLiteral("正在加载"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(12);
    column->addWidget(block(0, 64));
    column->addWidget(block(0, 40));
    column->addWidget(block(0, 40));
    auto* tiles = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        tiles->addWidget(block(0, 56));
    }
    column->addLayout(tiles);
    for (int i = 0; i < 5; ++i) {
        column->addWidget(block(0, 36));
    }
    for (int i = 0; i < 3; ++i) {
        column->addWidget(block(0, 28));
    }
    column->addStretch(1);
    return box;
}

// Builds a complete new body from one snapshot and points ordersHolder_ and incomeValue_ at its
// widgets, so that later payment updates land in this body and not in the one it replaces. The
// left column is filled first, then joined with the timeline beside or below it, depending on
// wide_.
QWidget* DetailDialog::buildBody(const PlimoUserDetail& detail)
{
    const PlimoUser& user = detail.user;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("plimo-detail-body"));
    auto* info = new QWidget;
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Profile.
    auto* profile = new QHBoxLayout;
    auto* avatar = new UserAvatar;
    avatar->setFixedSize(64, 64);
    avatar->setAvatar(user.avatar, std::nullopt, 64);
    profile->addWidget(avatar, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(muted(QStringLiteral("微信名称"), 13));
    auto* nickname = label(user.nickname, 15, 600);
    nickname->setObjectName(QStringLiteral("plimo-detail-nickname"));
    nameRow->addWidget(nickname);
    // Only these two values have a picture, so any other gender leaves the mark out.
    if (user.gender == QStringLiteral("MALE") || user.gender == QStringLiteral("FEMALE")) {
        auto* mark = new QLabel;
        mark->setPixmap(userAsset(user.gender == QStringLiteral("MALE") ? QStringLiteral("male") : QStringLiteral("female"), 16));
        nameRow->addWidget(mark);
    }
    if (user.age) {
        nameRow->addWidget(label(QString::number(*user.age) + QStringLiteral("岁")));
    }
    nameRow->addWidget(new UserMarriageBadge(user.marriageStatus));
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    auto* registered = new QHBoxLayout;
    registered->addWidget(muted(QStringLiteral("注册数据"), 13));
    registered->addWidget(label(userTime(user.registeredAt)));
    registered->addStretch(1);
    lines->addLayout(registered);
    auto* source = new QHBoxLayout;
    source->addWidget(muted(QStringLiteral("访问来源"), 13));
    QString sourceLine = sourceText(detail.sourceType);
    // The name is appended to the source text, as in "用户邀请：" followed by the nickname. The name
    // and the id are checked separately, so an inviter can be named without a button to open them.
    if (detail.inviterNickname) {
        sourceLine += QStringLiteral("：") + *detail.inviterNickname;
    }
    auto* sourceLabel = label(sourceLine);
    sourceLabel->setObjectName(QStringLiteral("plimo-detail-source"));
    source->addWidget(sourceLabel);
    if (detail.inviterId) {
        auto* inviter = AppButton::textButton(QStringLiteral("查看该用户"));
        inviter->setObjectName(QStringLiteral("plimo-detail-inviter"));
        inviter->setType(QStringLiteral("primary"));
        // Copied because the press comes long after this method has returned, when the detail
        // reference may no longer be valid.
        const DomainId inviterId = *detail.inviterId;
        inviter->setOnPressed([this, inviterId] { foundation::startDetachedWithToast(openInviter(inviterId), this); });
        source->addWidget(inviter);
    }
    source->addStretch(1);
    lines->addLayout(source);
    profile->addLayout(lines, 1);
    auto* coupon = new AppButton(QStringLiteral("发券"));
    coupon->setObjectName(QStringLiteral("plimo-detail-coupon"));
    coupon->setType(QStringLiteral("warning"));
    coupon->setToolTip(QStringLiteral("尚未接入发券操作"));
    profile->addWidget(coupon, 0, Qt::AlignTop);
    column->addLayout(profile);

    // AI strip and invite strip.
    const auto strip = [](const QString& key, QColor accent) {
        auto* frame = new QFrame;
        frame->setObjectName(key);
        QColor fill = accent;
        fill.setAlphaF(0.08);
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }").arg(key, fill.name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        return std::make_pair(frame, row);
    };
    // Missing AI content turns both the strip and its button to the danger style, to draw the eye
    // to it.
    const bool missing = user.hasMissingAiContent;
    auto [ai, aiRow] = strip(QStringLiteral("plimo-detail-ai-strip"), QColor(missing ? StatusColors::danger : StatusColors::primary));
    auto* aiIcon = new QLabel;
    aiIcon->setPixmap(userAsset(QStringLiteral("ic_ai"), 20));
    aiRow->addWidget(aiIcon);
    aiRow->addWidget(label(QStringLiteral("AI成本 ") + userMoney(detail.aiCostCent, 6)));
    aiRow->addWidget(label(QStringLiteral("输入") + tokenText(detail.inputTokens) + QStringLiteral(" 输出") +
                           tokenText(detail.outputTokens)));
    aiRow->addStretch(1);
    auto* aiButton = new AppButton(QStringLiteral("查看详情"));
    aiButton->setObjectName(QStringLiteral("plimo-detail-ai"));
    aiButton->setType(missing ? QStringLiteral("danger") : QStringLiteral("default"));
    aiButton->setOnPressed([this] { foundation::startDetachedWithToast(openAi(), this); });
    aiRow->addWidget(aiButton);
    column->addWidget(ai);
    auto [invite, inviteRow] = strip(QStringLiteral("plimo-detail-invite-strip"), QColor(StatusColors::primary));
    auto* shareIcon = new QLabel;
    shareIcon->setPixmap(userAsset(QStringLiteral("ic_share"), 20));
    inviteRow->addWidget(shareIcon);
    inviteRow->addWidget(label(QStringLiteral("邀请新用户 ") + QString::number(user.invitedCount) + QStringLiteral(" 人")));
    inviteRow->addWidget(label(QStringLiteral("邀请访问数 ") + QString::number(detail.inviteVisitors)));
    inviteRow->addStretch(1);
    auto* inviteButton = new AppButton(QStringLiteral("查看详情"));
    inviteButton->setObjectName(QStringLiteral("plimo-detail-invitees"));
    inviteButton->setType(QStringLiteral("default"));
    inviteButton->setOnPressed([this] { foundation::startDetachedWithToast(openInvitees(), this); });
    inviteRow->addWidget(inviteButton);
    column->addWidget(invite);

    // Figures.
    auto* figures = new QHBoxLayout;
    // Returns the value label along with the box, so a caller can change the figure later; the
    // income tile needs this, the other two use only the box.
    const auto tile = [](const QString& picture, const QString& name, const QString& value, const QString& tip) {
        auto* box = new QFrame;
        box->setToolTip(tip);
        auto* row = new QHBoxLayout(box);
        auto* icon = new QLabel;
        icon->setPixmap(userAsset(picture, 28));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->addWidget(muted(name, 12));
        auto* v = label(value, 16, 600);
        texts->addWidget(v);
        row->addLayout(texts, 1);
        return std::make_pair(box, v);
    };
    // Starts without a value or tooltip because syncPayments sets both, at the end of this method
    // and again after each payment change.
    auto [income, incomeValue] = tile(QStringLiteral("income"), QStringLiteral("收入"), QString(), QString());
    income->setObjectName(QStringLiteral("plimo-detail-income"));
    incomeValue_ = incomeValue;
    figures->addWidget(income);
    figures->addWidget(tile(QStringLiteral("cost"), QStringLiteral("总成本"), QStringLiteral("暂无数据"),
                            QStringLiteral("尚无完整成本账本")).first);
    figures->addWidget(tile(QStringLiteral("roi"), QStringLiteral("ROI"), QStringLiteral("暂无数据"),
                            QStringLiteral("尚无完整成本账本")).first);
    column->addLayout(figures);

    // Orders, re-synced on their own notifier.
    ordersHolder_ = new QWidget;
    ordersHolder_->setObjectName(QStringLiteral("plimo-payment-section"));
    auto* ordersLayout = new QVBoxLayout(ordersHolder_);
    ordersLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ordersHolder_);

    // Coupons.
    std::vector<UserCoupon> coupons = detail.coupons;
    ManagementTableParams table;
    table.headers = {QStringLiteral("折扣券"), QStringLiteral("可用数量"), QStringLiteral("使用数量")};
    table.columns = {TableColumn::growing(120), TableColumn::growing(80), TableColumn::growing(80)};
    table.rowCount = static_cast<int>(coupons.size());
    table.rowHeight = 40;
    table.headerHeight = 40;
    // At least one row of height is kept when there are no coupons. There is no upper limit as
    // with the orders, because the body itself scrolls.
    table.visibleRows = std::max<int>(1, static_cast<int>(coupons.size()));
    table.cellBuilder = [coupons](int row, int column, QWidget* previous) -> QWidget* {
        const auto& c = coupons[static_cast<std::size_t>(row)];
        // A label from an earlier call is reused and just gets new text. The cast gives null for
        // no widget as well as for one of another type, and both lead to a new label.
        auto* l = qobject_cast<QLabel*>(previous);
        if (l == nullptr) {
            l = label(QString());
        }
        l->setText(column == 0 ? c.name : QString::number(column == 1 ? c.available : c.used));
        return l;
    };
    auto* couponHolder = new QWidget;
    couponHolder->setObjectName(QStringLiteral("plimo-coupon-list"));
    auto* couponLayout = new QVBoxLayout(couponHolder);
    couponLayout->setContentsMargins(0, 0, 0, 0);
    auto* couponTable = new ManagementTable(table);
    couponTable->setObjectName(QStringLiteral("plimo-coupon-table"));
    couponLayout->addWidget(couponTable);
    column->addWidget(couponHolder);
    column->addStretch(1);

    QWidget* timeline = buildTimeline(detail);
    // The stretch factors 596 and 404 add up to 1000, so the information gets about 60 percent of
    // the free width. In a narrow dialog the timeline moves below, with a horizontal rule in place
    // of the vertical one.
    if (wide_) {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 8, 0);
        row->setSpacing(20);
        row->addWidget(info, 596);
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::VLine);
        rule->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.3);"));
        row->addWidget(rule);
        row->addWidget(timeline, 404);
    } else {
        auto* stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 0, 8, 0);
        stack->addWidget(info);
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.3);"));
        stack->addWidget(rule);
        stack->addWidget(timeline);
    }
    body->setProperty("wide", wide_);
    // Has to come after ordersHolder_ and incomeValue_ have been set to the new widgets. Without
    // it the new body would show empty orders and no income until the next payment notification.
    syncPayments();
    return body;
}

// Draws every step of milestoneRows, reached or not, and looks up the time of each in the user's
// milestones. The list is laid out without spacing, so the connector drawn by each marker runs
// down to the next row.
QWidget* DetailDialog::buildTimeline(const PlimoUserDetail& detail)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label(QStringLiteral("产品里程碑"), 16, 600));
    column->addWidget(muted(QStringLiteral("显示时区  北京UTC+8")));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("plimo-detail-milestone-list"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(0);
    const auto& all = milestoneRows();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const MilestoneRow& m = all[i];
        std::optional<Instant> at;
        // Matching is by exact label text, so the labels in milestoneRows must agree with those in
        // the data. If a label occurs twice, the first entry supplies the time; without a match
        // the step counts as not reached.
        const auto hit = std::find_if(detail.milestones.begin(), detail.milestones.end(),
                                      [&](const UserMilestone& x) { return x.label == m.milestone; });
        if (hit != detail.milestones.end()) {
            at = hit->occurredAt;
        }
        const bool last = i + 1 == all.size();
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("plimo-milestone-%1").arg(m.progress));
        row->setProperty("reached", at.has_value());
        // The minimum height gives the connecting line its length; the last row draws no line and
        // can be as low as its text.
        if (!last) {
            row->setMinimumHeight(48);
        }
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QColor color = bandColor(m.progress);
        line->addWidget(new MilestoneMarker(color, at.has_value(), last));
        auto* percent = label(QString::number(m.progress) + QStringLiteral("%"), 13, 600);
        percent->setFixedWidth(44);
        // Steps up to 45 percent keep the normal text colour, and only their marker carries the
        // band colour.
        if (m.progress > 45) {
            percent->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        }
        line->addWidget(percent, 0, Qt::AlignTop);
        auto* stage = label(m.stage);
        stage->setWordWrap(true);
        line->addWidget(stage, 1, Qt::AlignTop);
        auto* time = muted(userTime(at));
        time->setObjectName(QStringLiteral("plimo-milestone-time"));
        line->addWidget(time, 0, Qt::AlignTop);
        rows->addWidget(row);
    }
    column->addWidget(list);
    column->addStretch(1);
    return box;
}

// Refreshes the income figure and rebuilds the orders table inside the present body. It can be
// called by a notification before any detail has loaded, in which case there is nothing to fill
// and it returns.
void DetailDialog::syncPayments()
{
    if (!model_ || ordersHolder_ == nullptr || !model_->data()) {
        return;
    }
    const PlimoUserDetail detail = *model_->data();
    if (incomeValue_ != nullptr) {
        // Income is net of refunds: 10000 cents paid and 2500 refunded show as 7500 cents. The
        // tooltip on the tile gives the two amounts separately.
        incomeValue_->setText(userMoney(static_cast<double>(detail.revenueCent - detail.refundCent)));
        incomeValue_->parentWidget()->setToolTip(QStringLiteral("实付 ") + userMoney(static_cast<double>(detail.revenueCent)) +
                                                 QStringLiteral("，成功退款 ") + userMoney(static_cast<double>(detail.refundCent)));
    }
    auto* layout = ordersHolder_->layout();
    // The layout item and its widget are separate objects. The widget is deleted later because
    // this can run from a press on a refund action inside the very table being removed. Until then
    // it is out of the layout but still a child, so it is hidden to keep it from showing along
    // with the new table.
    while (auto* item = layout->takeAt(0)) {
        if (item->widget() != nullptr) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    layout->addWidget(buildOrders(detail));
}

QWidget* DetailDialog::buildOrders(const PlimoUserDetail& detail)
{
    // An error counts like loading, so the table shows grey rows instead of looking as if the user
    // had no orders; the message comes from the listener set up in the constructor.
    const bool placeholder = model_->paymentsLoading() || model_->paymentsError().has_value();
    std::vector<UserOrder> orders = detail.user.paymentRecords;
    ManagementTableParams table;
    table.headers = {QStringLiteral("付费项目"), QStringLiteral("付费金额"), QStringLiteral("付费渠道")};
    const double unlimited = std::numeric_limits<double>::infinity();
    table.columns = {TableColumn{0.8, 80, unlimited, {}}, TableColumn{1.2, 100, unlimited, {}},
                     TableColumn{2.0, 160, unlimited, {}}};
    table.rowHeight = 64;
    table.headerHeight = 40;
    if (placeholder) {
        // The count known from the detail sets the number of grey rows, so the table changes
        // height less when the orders arrive: 3 gives 3, 12 gives 5 and 0 gives 1. Clamping before
        // the cast keeps a large 64-bit count within int range.
        const int rows = static_cast<int>(std::clamp<std::int64_t>(detail.user.paymentRecordCount, 1, 5));
        table.rowCount = rows;
        table.visibleRows = rows;
        table.cellBuilder = [](int, int, QWidget* previous) { return previous != nullptr ? previous : block(0, 18); };
        auto* loading = new ManagementTable(table);
        loading->setObjectName(QStringLiteral("plimo-payment-loading"));
        return loading;
    }
    table.rowCount = static_cast<int>(orders.size());
    // Every order is in the table, but at most five rows are visible at once: 8 orders give 8 rows
    // in a space for 5. An empty list still keeps the height of one.
    table.visibleRows = std::clamp<int>(static_cast<int>(orders.size()), 1, 5);
    table.rowKey = [orders](int row) { return orders[static_cast<std::size_t>(row)].id.value(); };
    // The builder is kept by the table and may be called after this method has returned. It
    // therefore carries its own copy of the orders, and gives an empty widget if the dialog is
    // gone.
    QPointer<DetailDialog> self(this);
    table.cellBuilder = [self, orders](int row, int column, QWidget*) -> QWidget* {
        const UserOrder& order = orders[static_cast<std::size_t>(row)];
        if (column == 0) {
            const QString text = orderItemsText(order.description);
            auto* l = label(text);
            l->setToolTip(text);
            return l;
        }
        if (column == 1) {
            auto* box = new QWidget;
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 0);
            // Amounts are stored in cents and shown with two decimals, so 1990 becomes "¥19.90".
            v->addWidget(label(QStringLiteral("¥") + QString::number(static_cast<double>(order.amountCent) / 100.0, 'f', 2)));
            v->addWidget(muted(userTime(order.paidAt)));
            return box;
        }
        return self ? self->buildChannel(order) : new QWidget;
    };
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("plimo-payment-list"));
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    auto* grid = new ManagementTable(table);
    grid->setObjectName(QStringLiteral("plimo-payment-table"));
    v->addWidget(grid);
    return holder;
}

// Turns the result of channelCell into widgets: channel and action or state on the first line, the
// trade number below. It reads the flow's submitting ids at the time of building, which is why a
// change in the flow has to trigger syncPayments.
QWidget* DetailDialog::buildChannel(const UserOrder& order)
{
    const ChannelCell cell = channelCell(*model_, order, flow_->submittingOrderIds().contains(order.id));
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("payment-channel-") + order.id.value());
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(label(cell.channel));
    if (cell.partialNote) {
        first->addWidget(muted(QStringLiteral("部分退款")));
    }
    if (cell.actionShown) {
        auto* action = AppButton::textButton(cell.actionText);
        action->setObjectName(QStringLiteral("refund-order-") + order.id.value());
        action->setType(cell.abnormal ? QStringLiteral("danger") : QStringLiteral("primary"));
        action->setToolTip(cell.actionTooltip);
        // A disabled action is still drawn, for its tooltip, but gets no handler. The handler
        // holds the order by value and the flow by QPointer, since syncPayments may remove this
        // cell while the refund is still running.
        if (cell.actionEnabled) {
            QPointer<DetailRefundFlow> flow(flow_);
            action->setOnPressed([flow, order] {
                if (flow) {
                    foundation::startDetached(flow->refund(order), flow.data());
                }
            });
        }
        first->addWidget(action);
    } else {
        auto* state = label(cell.stateText);
        state->setObjectName(QStringLiteral("payment-state-") + order.id.value());
        first->addWidget(state);
    }
    first->addStretch(1);
    v->addLayout(first);
    auto* trade = muted(cell.tradeLine);
    // Lets the user select the trade number with the mouse and copy it; the tooltip repeats it in
    // full for narrow columns.
    trade->setTextInteractionFlags(Qt::TextSelectableByMouse);
    trade->setToolTip(cell.tradeLine);
    v->addWidget(trade);
    return box;
}

// Runs the caller's delete action once at a time and closes the dialog if it returns true.
// deleting_ is set before the wait, so a second press during it ends at the check below.
QCoro::Task<void> DetailDialog::remove()
{
    if (!onDelete_ || deleting_) {
        co_return;
    }
    QPointer<DetailDialog> self(this);
    deleting_ = true;
    sync();
    const bool deleted = co_await onDelete_();
    // The dialog can be closed while the action runs, so no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    // On success deleting_ stays set, so the button remains without a handler while the dialog
    // closes. A false result clears it, and sync makes the button work again.
    if (deleted) {
        closeAppDialog(this);
        co_return;
    }
    deleting_ = false;
    sync();
}

QCoro::Task<void> DetailDialog::openInviter(DomainId inviterId)
{
    if (!model_) {
        co_return;
    }
    QPointer<DetailDialog> self(this);
    QPointer<PlimoUserDetailViewModel> model(model_);
    // This user's refund checks pause while the other user's dialog is open on top.
    model_->stopRefundStatusChecks();
    try {
        co_await showPlimoUserDetail(this, model_->another(std::move(inviterId)));
    } catch (...) {
        // A dialog that failed to open or load says so.
        foundation::showFailure(self, foundation::failureMessage(std::current_exception()));
    }
    // Placed after the catch, so the checks resume whether the other dialog closed normally or
    // failed to open. If this dialog has gone meanwhile, they must stay off, as its destructor has
    // already stopped them.
    if (self && model) {
        model->startRefundStatusChecks();
    }
}

QCoro::Task<void> DetailDialog::openAi()
{
    if (!model_) {
        co_return;
    }
    QPointer<DetailDialog> self(this);
    QPointer<PlimoUserDetailViewModel> model(model_);
    bool submitted = false;
    try {
        // The AI dialog gets a view model of its own, with the permissions as they are at this
        // moment, and hands back whether something was submitted.
        submitted = co_await showPlimoUserAi(this, std::make_unique<PlimoUserAiViewModel>(
                                                      model_->repository(), model_->userId(), model_->canRead(),
                                                      model_->canEdit()));
    } catch (...) {
        // A dialog that failed to open or load says so.
        foundation::showFailure(self, foundation::failureMessage(std::current_exception()));
    }
    // Reloads only after a submission; an exception leaves submitted false. This wait is outside
    // the try, so a failure in it reaches whoever started the task, here the button handler with
    // its toast.
    if (submitted && self && model) {
        co_await model->refreshAfterAiSubmission();
    }
}

QCoro::Task<void> DetailDialog::openInvitees()
{
    if (!model_) {
        co_return;
    }
    const QPointer<DetailDialog> self(this);
    try {
        // Ownership of the new view model passes to the call, which also disposes it. The invitee
        // list is read-only, so nothing needs reloading afterwards.
        co_await showPlimoUserInvitees(this, model_->invitees());
    } catch (...) {
        // A dialog that failed to open or load says so.
        foundation::showFailure(self, foundation::failureMessage(std::current_exception()));
    }
}

// Keeps the model alive in the coroutine for as long as the dialog is shown, and cleans it up on
// both the normal and the failing path before the caller hears of the result.
QCoro::Task<void> showPlimoUserDetail(QWidget* context, std::unique_ptr<PlimoUserDetailViewModel> model,
                                      DeleteAction onDelete)
{
    PlimoUserDetailViewModel* shown = model.get();
    std::exception_ptr failure;
    try {
        co_await showAppDialogAny(context, [shown, onDelete, context]() -> QWidget* {
            // Without a context the dialog has no parent window and falls back to its assumed
            // room, which makes it 900 by 760.
            return new DetailDialog(shown, onDelete, context != nullptr ? context->window() : nullptr);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is held back until the model has been disposed, then thrown again for the caller
    // to report. The model is handed to deleteLater instead of being destroyed on the spot, so it
    // goes once control is back in the event loop and not in the middle of a call that may still
    // involve it.
    model->dispose();
    model.release()->deleteLater();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace analytics
