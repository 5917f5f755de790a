/*
 * Builds the detail panel of one ledger flow on top of a FlowDetailSource, a set of callbacks that
 * flowDetailSource binds to the view model. The notifier's changed signal leads to sync(), which
 * takes one shownFlow() snapshot and hands it to the header, the body and the edit button in turn.
 * Going to a related record, going back and retrying call the source, and their outcome comes back
 * through that signal. Moving to another record first freezes the panel's height. Edit closes the
 * dialog with the shown flow as its result.
 */
#include "finance/ui/ledger/flow_detail_dialog.h"

#include "finance/ui/ledger/flow_detail_parts.h"

#include "finance/models/finance_category.h"
#include "finance/models/finance_codes.h"
#include "finance/models/finance_time.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_status.h"
#include "finance/ui/ledger/proof_preview_tile.h"
#include "finance/view_models/ledger/finance_detail_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/core/coroutine_closure.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/layout/elided_label.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/line_icons.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/core/api_failure.h"

#include <algorithm>
#include <stdexcept>

namespace finance {

using foundation::AppTheme;
using foundation::withAlpha;
using namespace detail;

namespace {

// Made without a parent; the layout it is added to gives it one, and with it an owner.
QWidget* spacer(int height)
{
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gap;
}

// A 26-px row with a hairline in its middle.
class Divider : public QWidget {
public:
    Divider()
    {
        setFixedHeight(kDivider);
        setObjectName(QStringLiteral("finance-detail-divider"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() / 2, width(), 1), AppTheme::forWidget(this).divider());
    }
};

// Equal stretch gives both sides the same share of the width. The top alignment keeps the two
// labels on one line when one value wraps to more lines than the other.
QWidget* pair(QWidget* left, QWidget* right)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kPairGap);
    layout->addWidget(left, 1, Qt::AlignTop);
    layout->addWidget(right, 1, Qt::AlignTop);
    return row;
}

QColor chipColor(const QWidget* context)
{
    return QColor::fromRgba(foundation::WorkspaceAppearance::isLight(context) ? 0xFF245BBD : 0xFF94BDFF);
}

// One status chip: 15-px text on one line, cut with an ellipsis.
class StatusChip : public QWidget {
public:
    explicit StatusChip(QString text) : text_(std::move(text))
    {
        setObjectName(QStringLiteral("finance-detail-status"));
        setAccessibleName(text_);
        setToolTip(QString());
        setFont(AppTheme::font(15));
        // Ignoring the width hint lets the chips in a row share its width evenly, whatever their
        // texts; a long caption is cut in paintEvent instead of widening the panel.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Measured with the widget's font, so it has to follow setFont. The skeleton reserves chip
        // height from the same 15-px font and padding.
        setFixedHeight(QFontMetrics(font()).height() + 2 * kChipPaddingV);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = chipColor(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kChipRadius, kChipRadius);
        p.fillPath(path, withAlpha(color, 0.10));
        p.setPen(color);
        const QRect inner = rect().adjusted(kChipPaddingH, 0, -kChipPaddingH, 0);
        p.drawText(inner, Qt::AlignCenter, fontMetrics().elidedText(text_, Qt::ElideRight, inner.width()));
    }

private:
    QString text_;
};

} // namespace

// ----- source ---------------------------------------------------------------

FlowDetailSource flowDetailSource(FinanceDetailViewModel* detail)
{
    // The callbacks hold a QPointer, so they may be called after the view model is destroyed: the
    // queries then report nothing, the actions do nothing, and the loads throw.
    const QPointer<FinanceDetailViewModel> vm(detail);
    const auto closed = [] { return foundation::ApiFailure(QStringLiteral("凭证预览已关闭")); };
    FlowDetailSource s;
    s.notifier = detail;
    // The fallback id can't make a stale record appear, because flow() is empty whenever the view
    // model is gone, and shownFlow() needs both.
    s.currentId = [vm] { return vm ? vm->flowId() : DomainId(QStringLiteral("1")); };
    s.loading = [vm] { return vm && vm->loading(); };
    s.error = [vm] { return vm ? vm->error() : std::nullopt; };
    s.flow = [vm] { return vm ? vm->data() : std::nullopt; };
    s.canGoBack = [vm] { return vm && vm->canGoBack(); };
    // The task is started and its completion ignored; the dialog learns of the new state from the
    // notifier. The view model is the context, so the connection ends with it.
    s.showRecord = [vm](DomainId id) {
        if (vm) {
            QCoro::connect(vm->showRecord(std::move(id)), vm.data(), [] {});
        }
    };
    s.back = [vm] {
        if (vm) {
            QCoro::connect(vm->back(), vm.data(), [] {});
        }
    };
    s.refresh = [vm] {
        if (vm) {
            QCoro::connect(vm->refresh(), vm.data(), [] {});
        }
    };
    // coroutine-closure: kept alive by keepClosure
    s.loadProof = foundation::keepClosure([vm, closed](DomainId flowId, DomainId assetId, int page, bool thumbnail,
                               bool refresh) -> QCoro::Task<FinanceProofPreview> {
        // Thrown inside the coroutine, so the failure reaches whoever awaits the task and not the
        // code that merely calls the function.
        if (!vm) {
            throw closed();
        }
        co_return co_await vm->previews().loadProof(std::move(flowId), std::move(assetId), page, thumbnail, refresh);
    });
    // coroutine-closure: kept alive by keepClosure
    s.loadOriginal = foundation::keepClosure([vm, closed](DomainId flowId, DomainId assetId) -> QCoro::Task<foundation::PickedFile> {
        if (!vm) {
            throw closed();
        }
        co_return co_await vm->previews().loadOriginal(std::move(flowId), std::move(assetId));
    });
    return s;
}

// Whitespace counts as no account, so "  " yields the id. An account with other characters comes
// back untrimmed, exactly as stored.
QString _partyAccount(const QString& account, const QString& id)
{
    return account.trimmed().isEmpty() ? id : account;
}

// A JSON string is shown bare, without quotes or escapes. Other values are shown as compact JSON:
// 12 becomes 12, a null becomes null, and a nested object stays on one line.
QString rawValueText(const foundation::Json& value)
{
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

// ----- skeleton ----------------------------------------------------------------

DetailSkeleton::DetailSkeleton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("finance-detail-skeleton"));
    setAccessibleName(QStringLiteral("正在加载"));
    setProperty("accessibleLiveRegion", true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Runs the same walk as the painting, without a painter, so the measured and the painted heights
// can't drift apart.
int DetailSkeleton::heightForWidth(int width) const
{
    return walk(width, nullptr);
}

// The size policy doesn't declare height-for-width, so a layout goes by this hint. It is computed
// for the width the panel leaves between its insets, and with the fixed vertical policy it becomes
// the skeleton's height.
QSize DetailSkeleton::sizeHint() const
{
    const int width = FlowDetailDialog::panelWidth - 2 * FlowDetailDialog::inset;
    return {width, heightForWidth(width)};
}

void DetailSkeleton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    walk(width(), &p);
}

void DetailSkeleton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Announced like a live region: readers hear "正在加载" when it appears.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// Lays the placeholder out from top to bottom and returns its height; a null painter only
// measures. The order of rows and gaps follows content(), so a row changed there has to change
// here too, or the panel jumps when loading ends. The remark has no placeholder because content()
// adds it only when there is one.
int DetailSkeleton::walk(int width, QPainter* painter) const
{
    // The sample mixes Latin, Chinese and digits, so a fallback face used for the Chinese glyphs
    // counts in the line height.
    const int line = QFontMetrics(font()).boundingRect(QStringLiteral("Ag收支0123")).height();
    const int statusLine = QFontMetrics(AppTheme::font(15)).boundingRect(QStringLiteral("Ag收支0123")).height();
    const QFont label = labelFont();
    const int labelHeight = QFontMetrics(label).height();
    const QColor bar = withAlpha(AppTheme::forWidget(this).text(), 0.09);
    const QColor labelInk = labelColor(this);
    int y = 0;

    // Draws at the current y without advancing it and returns the height used. That lets pairRow
    // draw two fields side by side from the same top.
    const auto drawField = [&](int x, int w, const QString& text, qreal fraction, int minBox) {
        const int box = std::max(line, minBox);
        if (painter != nullptr) {
            painter->setFont(label);
            painter->setPen(labelInk);
            painter->drawText(QRect(x, y, w, labelHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
            // The bar takes 70 percent of the value's box and is centred in it: a 20-px box gets a
            // 14-px bar with 3 px above and below.
            const qreal barHeight = box * 0.7;
            QPainterPath path;
            path.addRoundedRect(QRectF(x, y + labelHeight + kLabelGap + (box - barHeight) / 2, w * fraction, barHeight),
                                3, 3);
            painter->fillPath(path, bar);
        }
        return labelHeight + kLabelGap + box;
    };
    // The division rounds down and the right field takes what remains, so an odd pixel isn't lost:
    // 101 px to share become 50 and 51.
    const int half = (width - kPairGap) / 2;
    const auto pairRow = [&](const QString& l, qreal lf, const QString& r, qreal rf, int minRight = 0) {
        const int a = drawField(0, half, l, lf, 0);
        const int b = drawField(half + kPairGap, width - half - kPairGap, r, rf, minRight);
        // The taller field decides where the next row starts.
        y += std::max(a, b);
    };
    const auto divider = [&] {
        if (painter != nullptr) {
            painter->fillRect(QRect(0, y + kDivider / 2, width, 1), AppTheme::forWidget(this).divider());
        }
        y += kDivider;
    };

    // The loaded channel field carries an icon beside its text, so its placeholder box is at least
    // 16 px high even with a smaller font.
    pairRow(QStringLiteral("分类"), 0.5, QStringLiteral("渠道"), 0.4, 16);
    divider();
    y += drawField(0, width, QStringLiteral("渠道方订单号（渠道方交易号）"), 0.7, 0);
    y += 12;
    pairRow(QStringLiteral("金额"), 0.4, QStringLiteral("交易时间"), 0.7);
    divider();
    pairRow(QStringLiteral("付款方"), 0.6, QStringLiteral("付款账号"), 0.7);
    y += 12;
    pairRow(QStringLiteral("收款方"), 0.6, QStringLiteral("收款账号"), 0.7);
    divider();
    const int chip = statusLine + 2 * kChipPaddingV;
    if (painter != nullptr) {
        // Three chips with two gaps of 12, as in statusRow(). A width of 400 gives chips of 125 at
        // x 0, 137 and 274; the leftover pixel stays at the right edge.
        const int w = (width - 2 * 12) / 3;
        for (int i = 0; i < 3; ++i) {
            QPainterPath path;
            path.addRoundedRect(QRectF(i * (w + 12), y, w, chip), kChipRadius, kChipRadius);
            painter->fillPath(path, bar);
        }
    }
    // Advanced outside the painter check, like the other steps, so that measuring counts the chips
    // too.
    y += chip;
    divider();
    // One block per proof kind, each closed by the 12-px gap that proofSections() also puts after
    // its sections, the last one included.
    for (const FinanceProofKind* kind : FinanceProofKind::all()) {
        y += drawField(0, width, kind->label, 0.12, 0) + 2;  // the section's 5 px under its label
        y += 12;
    }
    divider();
    pairRow(QStringLiteral("添加时间"), 0.7, QStringLiteral("添加人"), 0.4);
    y += 12;
    pairRow(QStringLiteral("上次修改"), 0.7, QStringLiteral("修改人"), 0.4);
    return y;
}

// ----- fitted scroll ---------------------------------------------------------------

FittedScroll::FittedScroll(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    clearScrollBackground(this);
}

// Reports the full height of the content. QScrollArea's own hint is capped at a multiple of the
// font height, which would leave a long record in a short window even with room on the screen.
QSize FittedScroll::sizeHint() const
{
    QWidget* content = widget();
    if (content == nullptr) {
        return QScrollArea::sizeHint();
    }
    const int width = std::max(viewport()->width(), content->minimumSizeHint().width());
    // Before the first layout the viewport doesn't have its final width, and wrapped text measured
    // at a wrong width gives a wrong height. Owners who know the width set contentWidth to pin it.
    const int w = property("contentWidth").isValid() ? property("contentWidth").toInt() : width;
    const int height = content->hasHeightForWidth() ? content->heightForWidth(w) : content->sizeHint().height();
    return {w, height};
}

// Lets the dialog shrink the area below its content, which then scrolls; otherwise a long record
// could force the panel past the window.
QSize FittedScroll::minimumSizeHint() const
{
    return {0, 0};
}

// ----- raw data ------------------------------------------------------------------

RawDataPanel::RawDataPanel(const FinanceChannelRawData& raw, ClipboardWriter clipboard, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("finance-raw-data"));
    setProperty("appDialogOwnSurface", true);
    setProperty("appDialogInset", 16);
    setFixedWidth(520);
    // Holds the writer by value because the buttons and fields that call it outlive the
    // constructor. A clipboard that throws leaves the panel as it is, with no message.
    const auto copySilently = [clipboard](const QString& text) {
        try {
            clipboard(text);
        } catch (...) {
            // A raw copy fails silently.
        }
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(0);
    layout->addWidget(new foundation::AppDialogHeader(foundation::AppDialogHeader::titleText(QStringLiteral("渠道原始明细")),
                                                      nullptr, [this] { foundation::closeAppDialog(this); }));
    layout->addSpacing(12);
    auto* scroll = new FittedScroll;
    scroll->setObjectName(QStringLiteral("finance-raw-scroll"));
    // The panel's 520 px less the 22-px margins on both sides, so 476. It has to change together
    // with the width and the margins above.
    scroll->setProperty("contentWidth", 520 - 44);
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new DetailField({.label = QStringLiteral("渠道 · 商户号"),
                                     .value = financeChannelLabel(raw.channel) + QStringLiteral(" · ") + raw.merchantId},
                                    clipboard));
    rows->addWidget(spacer(10));
    rows->addWidget(new DetailField({.label = raw.fromFile ? QStringLiteral("文件导入时间") : QStringLiteral("首次采集时间"),
                                     .value = financeFormTime(raw.capturedAt)},
                                    clipboard));
    const auto n = raw.records.size();
    for (qsizetype i = 0; i < n; ++i) {
        rows->addWidget(new Divider);
        // Tracks whether the next field needs a gap above it. A lone record has no heading, and
        // its first field follows the divider directly; with several records the heading clears
        // the flag, so the first field is set off from it as well.
        bool first = true;
        if (n > 1) {
            auto* heading = new QLabel(QStringLiteral("明细 %1 / %2").arg(i + 1).arg(n));
            heading->setObjectName(QStringLiteral("finance-raw-heading"));
            heading->setTextFormat(Qt::PlainText);
            heading->setFont(AppTheme::font(14, 500));
            heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
            rows->addWidget(heading);
            first = false;
        }
        const foundation::Json& record = raw.records[i];
        // A record is expected to be a JSON object, since it.key() exists only for object members.
        // An empty object adds its divider and no fields.
        for (auto it = record.begin(); it != record.end(); ++it) {
            if (!first) {
                rows->addWidget(spacer(10));
            }
            first = false;
            const QString text = rawValueText(it.value());
            rows->addWidget(new DetailField({.label = QString::fromStdString(it.key()),
                                             .value = text,
                                             .copy = DetailField::Copy::silent,
                                             .emptyText = QStringLiteral("（空字符串）"),
                                             .onSilentCopy = copySilently},
                                            clipboard));
        }
    }
    scroll->setWidget(column);
    layout->addWidget(scroll, 1);
    layout->addSpacing(12);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* copy = foundation::AppButton::textButton(QStringLiteral("复制完整 JSON"));
    copy->setObjectName(QStringLiteral("finance-raw-copy"));
    copy->setIcon(foundation::copyIcon());
    copy->setButtonIconSize(16);
    // The text is copied into the closure because raw is a reference that may be gone when the
    // button is pressed.
    copy->setOnPressed([copySilently, text = raw.prettyJson] { copySilently(text); });
    footer->addWidget(copy);
    layout->addLayout(footer);
}

void RawDataPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, AppTheme::forWidget(this).dialogBackground());
}

// ----- dialog --------------------------------------------------------------------

FlowDetailDialog::FlowDetailDialog(FlowDetailSource source, FlowDetailOptions options,
                                   std::optional<FinanceFlowSummary> summary, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), options_(std::move(options)), summary_(std::move(summary))
{
    setObjectName(QStringLiteral("finance-flow-detail"));
    setProperty("appDialogOwnSurface", true);
    setProperty("appDialogInset", 16);
    setFixedWidth(panelWidth);

    // The header, body slot and footer stay for the dialog's lifetime. The syncs swap only what is
    // inside the title and body slots, or show and hide parts.
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(inset, inset, inset, inset);
    layout_->setSpacing(0);

    headerLeading_ = new QWidget;
    auto* leading = new QHBoxLayout(headerLeading_);
    leading->setContentsMargins(0, 0, 12, 0);
    icon_ = new FlowIcon(40);
    icon_->setObjectName(QStringLiteral("finance-detail-icon"));
    leading->addWidget(icon_);
    titleSlot_ = new QWidget;
    auto* titleLayout = new QVBoxLayout(titleSlot_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new foundation::AppDialogHeader(titleSlot_, headerLeading_, [this] { foundation::closeAppDialog(this); });
    layout_->addWidget(header);
    layout_->addSpacing(18);

    bodySlot_ = new QWidget;
    bodySlot_->setObjectName(QStringLiteral("finance-detail-body"));
    bodyLayout_ = new QVBoxLayout(bodySlot_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(0);
    // The stretch stays last in the slot, since bodies are inserted at index 0. It takes up the
    // spare room below a skeleton or failure block, which are added with stretch 0.
    bodyLayout_->addStretch(0);
    layout_->addWidget(bodySlot_, 1);

    footer_ = new QWidget;
    auto* footer = new QHBoxLayout(footer_);
    footer->setContentsMargins(0, 16, 0, 0);
    footer->addStretch(1);
    edit_ = new foundation::ActionButton(QStringLiteral("编辑"), {},
                                         foundation::ActionButton::Options{.icon = foundation::editIcon()});
    edit_->setObjectName(QStringLiteral("finance-edit"));
    footer->addWidget(edit_);
    layout_->addWidget(footer_);

    // A source without a notifier is rendered once below and not refreshed by signal. With one,
    // the dialog is the receiver, so the connection ends when it is destroyed.
    if (source_.notifier != nullptr) {
        connect(source_.notifier, &foundation::DisposeGuard::changed, this, &FlowDetailDialog::sync);
    }
    // Has to come last: the syncs use the slots, the icon, the footer and the edit button created
    // above.
    sync();
}

FlowDetailDialog::~FlowDetailDialog() = default;

// Returns the loaded flow only if it is the one asked for. While record 7 is loading the source
// may still hold record 5; the ids then differ and nothing is returned, so old data doesn't appear
// under the new record. A source lacking either callback counts as having no flow.
std::optional<FinanceFlow> FlowDetailDialog::shownFlow() const
{
    std::optional<FinanceFlow> flow = source_.flow ? source_.flow() : std::nullopt;
    if (flow && source_.currentId && flow->id == source_.currentId()) {
        return flow;
    }
    return std::nullopt;
}

// The three parts work from the same snapshot, so the title, the body and the edit button can't
// describe different records within one pass.
void FlowDetailDialog::sync()
{
    const std::optional<FinanceFlow> shown = shownFlow();
    syncHeader(shown);
    syncBody(shown);
    syncEdit(shown);
}

void FlowDetailDialog::syncHeader(const std::optional<FinanceFlow>& shown)
{
    std::optional<FinanceFlowSummary> summary;
    if (shown) {
        summary = *shown;
    } else if (!held_) {
        // The summary given at opening describes the first record. Once hold() has run the user
        // has moved to another one, so until that is loaded the header uses the generic title and
        // hides the icon.
        summary = summary_;
    }
    headerLeading_->setVisible(summary.has_value());
    if (summary) {
        QString url;
        // The catalogue's address for the icon asset comes first; the address stored with the flow
        // steps in when there is no asset, no lookup, or an empty answer.
        if (summary->iconAssetId && options_.iconUrl) {
            url = options_.iconUrl(*summary->iconAssetId).value_or(QString());
        }
        if (url.isEmpty()) {
            url = summary->iconUrl;
        }
        icon_->sync(40, url);
    }
    const QString text = summary ? summary->title : QStringLiteral("收支记录详情");
    const bool loading = source_.loading && source_.loading();
    // The title opens the raw channel data only for a loaded flow that has raw records. Loading
    // turns this off, so a sync during a refresh puts a plain title in place, and the next trigger
    // is built with the fresh records.
    const bool trigger = shown && !loading && shown->channelRawData && !shown->channelRawData->records.isEmpty();
    const std::optional<DomainId> key = trigger ? std::optional(shown->id) : std::nullopt;
    // Keeps the existing title widget while its kind and record stay the same and changes just the
    // text if needed. The record id is part of the test because the trigger's callback holds the
    // raw data of the flow it was built for.
    if (title_ != nullptr && trigger == titleIsTrigger_ && key == titleKey_) {
        if (auto* clamped = qobject_cast<ClampedLabel*>(title_.data()); clamped && clamped->fullText() != text) {
            clamped->setFullText(text);
        }
        return;
    }
    delete title_.data();
    ClampedLabel* title = nullptr;
    if (trigger) {
        // Copied, since the callback runs long after this snapshot is gone.
        const FinanceChannelRawData raw = *shown->channelRawData;
        title = new RawDataTitle(text, [this, raw] { showRawData(raw); }, options_.timers);
    } else {
        title = new ClampedLabel(text, 2);
        title->setObjectName(QStringLiteral("finance-detail-title"));
    }
    title->setFont(AppTheme::forWidget(this).titleLargeFont());
    titleSlot_->layout()->addWidget(title);
    title_ = title;
    titleIsTrigger_ = trigger;
    titleKey_ = key;
}

void FlowDetailDialog::syncBody(const std::optional<FinanceFlow>& shown)
{
    const bool loading = source_.loading && source_.loading();
    // Loading wins over a flow that is already there, so a refresh shows the skeleton again.
    // Failure covers the rest, including a flow whose id doesn't match the current one.
    const Body next = loading ? Body::skeleton : (shown ? Body::content : Body::failure);
    const bool canGoBack = source_.canGoBack && source_.canGoBack();
    // bodyBuilt_ keeps the first pass from trusting the initial value of body_ while there is no
    // widget yet.
    if (bodyBuilt_ && next == body_) {
        if (next == Body::skeleton) {
            return;
        }
        if (next == Body::failure) {
            failureText_->setText(source_.error ? source_.error().value_or(QStringLiteral("详情加载失败"))
                                                : QStringLiteral("详情加载失败"));
            return;
        }
        // An unchanged record keeps its widgets and with them the scroll position and text
        // selection. canGoBack is compared separately because the back button is built into the
        // content but isn't part of the flow.
        if (bodyFlow_ == shown && bodyCanGoBack_ == canGoBack) {
            return;
        }
    }
    if (bodyWidget_ != nullptr) {
        // Deferred: the old body may be the one whose click brought us here.
        bodyWidget_->hide();
        // The old body lives until the event loop deletes it; taken out of the layout now, it
        // claims no room beside the new one.
        bodyLayout_->removeWidget(bodyWidget_);
        bodyWidget_->deleteLater();
    }
    // The label belongs to the old body. Cleared before the switch, as failureBlock() sets it
    // again for a new one.
    failureText_ = nullptr;
    QWidget* widget = nullptr;
    switch (next) {
    case Body::skeleton:
        widget = new DetailSkeleton;
        break;
    case Body::failure:
        widget = failureBlock();
        break;
    case Body::content:
        // The dereference relies on the choice above: next is content only when shown holds a
        // flow.
        widget = content(*shown);
        break;
    }
    // Index 0 puts the body above the stretch. Content gets stretch 1 to fill the slot and scroll
    // within it; the other two keep their own height.
    bodyLayout_->insertWidget(0, widget, next == Body::content ? 1 : 0);
    bodyWidget_ = widget;
    body_ = next;
    // The flow is remembered only for content, where the next sync compares against it.
    bodyFlow_ = next == Body::content ? shown : std::nullopt;
    bodyCanGoBack_ = canGoBack;
    bodyBuilt_ = true;
}

// Without write permission the footer stays hidden in every state. Otherwise it is shown during
// the first load and for a loaded flow, and hidden after a failure and while another record loads.
void FlowDetailDialog::syncEdit(const std::optional<FinanceFlow>& shown)
{
    const bool loading = source_.loading && source_.loading();
    if (!options_.canWrite) {
        footer_->hide();
        return;
    }
    // The first load shows the button without an action, so the footer already has its room when
    // the content arrives. After hold() the panel's height is fixed and no longer needs that.
    if (loading && !held_) {
        edit_->setOnPressed({});
        footer_->show();
    } else if (!loading && shown) {
        edit_->setOnPressed([this] {
            // Asks for the flow again at the time of the click instead of capturing it here, so
            // the dialog closes with the current data, or stays open if the flow has gone in the
            // meantime.
            if (const auto flow = shownFlow()) {
                foundation::closeAppDialog(this, *flow);
            }
        });
        footer_->show();
    } else {
        footer_->hide();
    }
}

// Pins the panel at its present height so that it doesn't shrink and grow as the skeleton and the
// next record take turns. A set held_ also tells the header and the footer that the user has left
// the record the dialog was opened with.
void FlowDetailDialog::hold()
{
    held_ = height();
    setFixedHeight(*held_);
}

// A choice that arrives once the dialog is no longer visible is dropped. The height has to be held
// before the source is asked, because its change signal may swap the body at once.
void FlowDetailDialog::_showRecord(const DomainId& id)
{
    if (!isVisible()) {
        return;
    }
    hold();
    if (source_.showRecord) {
        source_.showRecord(id);
    }
}

// Follows the same order as _showRecord(): check visibility, hold the height, then ask the source.
void FlowDetailDialog::_back()
{
    if (!isVisible()) {
        return;
    }
    hold();
    if (source_.back) {
        source_.back();
    }
}

QWidget* FlowDetailDialog::field(DetailField::Params params)
{
    return new DetailField(std::move(params), options_.clipboard);
}

// Picks the first name that isn't blank: nickname, username, then the id itself. With a nickname
// of spaces and the username li the value is li; with both blank and id 42 it is 42. No id at all
// reads SYSTEM and has no tooltip.
QWidget* FlowDetailDialog::actorField(const QString& label, const std::optional<DomainId>& id,
                                      const QString& nickname, const QString& username)
{
    QString value = QStringLiteral("SYSTEM");
    QString tooltip;
    if (id) {
        value = !nickname.trimmed().isEmpty() ? nickname.trimmed() : username.trimmed();
        if (value.isEmpty()) {
            value = id->value();
        }
        // Carries the username even when the nickname is shown, so that two people with the same
        // nickname can be told apart.
        tooltip = username.trimmed();
    }
    return field({.label = label, .value = value, .tooltip = tooltip});
}

// Builds the whole scrolling column anew for one flow; syncBody() calls it again when the flow or
// canGoBack changes. DetailSkeleton::walk() mirrors its rows and gaps.
QWidget* FlowDetailDialog::content(const FinanceFlow& flow)
{
    auto* scroll = new FittedScroll;
    scroll->setObjectName(QStringLiteral("finance-detail-content"));
    scroll->setProperty("flowId", flow.id.value());
    // The width left between the panel's insets, and the one the skeleton measures with, so both
    // heights are worked out from the same width.
    scroll->setProperty("contentWidth", panelWidth - 2 * inset);
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const QString channel = flow.displayChannel();
    rows->addWidget(pair(field({.label = QStringLiteral("分类"),
                                .value = financeCategoryLabel(flow.categoryCode, flow.categoryName)}),
                         field({.label = QStringLiteral("渠道"),
                                .value = financeChannelLabel(channel),
                                .icon = _channelIcon(channel, QStringLiteral("finance-detail-channel-icon"))})));
    rows->addWidget(new Divider);

    auto* numberRow = new QWidget;
    auto* numberLayout = new QHBoxLayout(numberRow);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    numberLayout->setSpacing(0);
    // Takes all the spare width, while the menu and the back button keep their own. Bottom
    // alignment sets those two level with the value rather than with the label above it.
    numberLayout->addWidget(field({.label = QStringLiteral("渠道方订单号（渠道方交易号）"),
                                   .value = flow.channelTransNo,
                                   .copy = DetailField::Copy::toast}),
                            1, Qt::AlignBottom);
    const bool canGoBack = source_.canGoBack && source_.canGoBack();
    // One gap before the buttons if at least one of them follows; a record with neither leaves the
    // full width to the number.
    if (!flow.children.isEmpty() || canGoBack) {
        numberLayout->addSpacing(8);
    }
    if (!flow.children.isEmpty()) {
        numberLayout->addWidget(new RelatedRecordsMenu(this, flow.children, [this](DomainId id) { _showRecord(id); },
                                                       options_.timers),
                                0, Qt::AlignBottom);
    }
    if (canGoBack) {
        auto* back = foundation::AppButton::textButton(QStringLiteral("返回"));
        back->setObjectName(QStringLiteral("finance-detail-back"));
        back->setOnPressed([this] { _back(); });
        numberLayout->addWidget(back, 0, Qt::AlignBottom);
    }
    rows->addWidget(numberRow);
    rows->addWidget(spacer(12));
    rows->addWidget(pair(field({.label = QStringLiteral("金额"), .value = QStringLiteral("¥") + flow.amount.yuan()}),
                         field({.label = QStringLiteral("交易时间"), .value = financeFormTime(flow.paidAt)})));
    rows->addWidget(new Divider);
    // Payer and payee fields pass an empty emptyText in place of the field's default, which the
    // amount, category and time fields keep.
    rows->addWidget(pair(field({.label = QStringLiteral("付款方"), .value = flow.displayPayerName(), .emptyText = {}}),
                         field({.label = QStringLiteral("付款账号"),
                                .value = _partyAccount(flow.displayPayerAccount(), flow.payerId),
                                .emptyText = {}})));
    rows->addWidget(spacer(12));
    rows->addWidget(pair(field({.label = QStringLiteral("收款方"), .value = flow.displayPayeeName(), .emptyText = {}}),
                         field({.label = QStringLiteral("收款账号"),
                                .value = _partyAccount(flow.displayPayeeAccount(), flow.payeeId),
                                .emptyText = {}})));
    // The gap is added together with the remark, so a flow without one doesn't end up with a
    // double space before the divider.
    if (!flow.remark.isEmpty()) {
        rows->addWidget(spacer(12));
        rows->addWidget(field({.label = QStringLiteral("备注"), .value = flow.remark}));
    }
    rows->addWidget(new Divider);
    rows->addWidget(statusRow(flow));
    rows->addWidget(new Divider);
    rows->addWidget(proofSections(flow));
    rows->addWidget(new Divider);
    rows->addWidget(pair(field({.label = QStringLiteral("添加时间"), .value = financeFormTime(flow.createdAt)}),
                         actorField(QStringLiteral("添加人"), flow.operatorId, flow.operatorNickname,
                                    flow.operatorUsername)));
    rows->addWidget(spacer(12));
    QString updaterNickname = flow.updatedByNickname;
    QString updaterUsername = flow.updatedByUsername;
    // If the same user created and last changed the flow, a name missing from the update is taken
    // from the creator. With different users the gaps stay, and actorField() falls back on what is
    // left, down to the id.
    if (flow.updatedById == flow.operatorId) {
        if (updaterNickname.isEmpty()) {
            updaterNickname = flow.operatorNickname;
        }
        if (updaterUsername.isEmpty()) {
            updaterUsername = flow.operatorUsername;
        }
    }
    rows->addWidget(pair(field({.label = QStringLiteral("上次修改"), .value = financeFormTime(flow.updatedAt)}),
                         actorField(QStringLiteral("修改人"), flow.updatedById, updaterNickname, updaterUsername)));
    scroll->setWidget(column);
    return scroll;
}

QWidget* FlowDetailDialog::statusRow(const FinanceFlow& flow)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("finance-detail-statuses"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const FlowStatus::Member member : {FlowStatus::invoice, FlowStatus::reimbursement, FlowStatus::booking}) {
        // The equal stretch works together with the chips' ignored width hints to give three
        // columns of the same width.
        layout->addWidget(new StatusChip(FlowStatus::displayCaption(member, FlowStatus::valueOf(member, flow))), 1);
    }
    return row;
}

// Works in two passes: first the list of preview items over the three sections, then the tiles.
// Each tile gets a copy of the complete list, so the preview can page through the proofs of other
// sections as well; building tiles during the first pass would hand them a partial list.
QWidget* FlowDetailDialog::proofSections(const FinanceFlow& flow)
{
    struct Section {
        const FinanceProofKind* kind;
        const QList<DomainId>* ids;
    };
    // The sections point into the flow argument, so they are used only within this call; what the
    // closures need is copied out.
    const Section sections[] = {{&FinanceProofKind::payment(), &flow.paymentAssetIds},
                                {&FinanceProofKind::invoice(), &flow.invoiceAssetIds},
                                {&FinanceProofKind::reimbursement(), &flow.reimbursementAssetIds}};
    // One preview item per distinct asset: a repeat reuses the first.
    std::vector<foundation::FilePreviewItem> items;
    QHash<QString, int> itemOf;
    const DomainId flowId = flow.id;
    for (const Section& section : sections) {
        for (qsizetype i = 0; i < section.ids->size(); ++i) {
            const DomainId& asset = section.ids->at(i);
            // The key is the asset id across sections. With payment [A, B] and invoice [B] there
            // are two items, and the invoice tile opens index 1, which keeps the payment title B
            // was first given.
            if (itemOf.contains(asset.value())) {
                continue;
            }
            foundation::FilePreviewItem item;
            item.title = section.kind->label + QLatin1Char(' ') + QString::number(i + 1);
            item.downloadStem = section.kind->label + QString::number(i + 1);
            // The closures take copies of the loader and the ids and don't capture the dialog, so
            // a load that is still running doesn't depend on this body, which the next sync may
            // replace.
            auto original = source_.loadOriginal;
            // coroutine-closure: kept alive by keepClosure
            item.load = foundation::keepClosure([original, flowId, asset]() -> QCoro::Task<foundation::PickedFile> {
                co_return co_await original(flowId, asset);
            });
            auto proof = source_.loadProof;
            item.image = proofPreviewRenderer(
                // coroutine-closure: kept alive by keepClosure
                foundation::keepClosure([proof, flowId, asset](int page, bool thumbnail, bool refresh) -> QCoro::Task<FinanceProofPreview> {
                    co_return co_await proof(flowId, asset, page, thumbnail, refresh);
                }));
            // Taken before push_back, so the size is the index the item is about to get.
            itemOf.insert(asset.value(), static_cast<int>(items.size()));
            items.push_back(std::move(item));
        }
    }

    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("finance-detail-proofs"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString title = flow.title;
    for (const Section& section : sections) {
        column->addWidget(labelText(section.kind->label, box));
        column->addWidget(spacer(5));
        if (section.ids->isEmpty()) {
            auto* none = new QLabel(QStringLiteral("无"));
            none->setObjectName(QStringLiteral("finance-detail-proofs-none"));
            none->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(none);
        } else {
            auto* tiles = new QWidget;
            tiles->setObjectName(QStringLiteral("finance-detail-proof-row-") + section.kind->apiKey);
            auto* flowLayout = new foundation::FlowLayout(tiles, 8, 8);
            flowLayout->setContentsMargins(0, 0, 0, 0);
            for (qsizetype i = 0; i < section.ids->size(); ++i) {
                const DomainId& asset = section.ids->at(i);
                // Label and stem follow the tile's own section and position, even where index
                // leads to an item created for another section.
                ProofPreviewTile::Options tile{
                    .label = section.kind->label + QLatin1Char(' ') + QString::number(i + 1),
                    .stem = section.kind->label + QString::number(i + 1),
                    .title = [title] { return title; },
                    .items = items,
                    .index = itemOf.value(asset.value()),
                    .save = options_.save,
                    .compact = false,
                };
                auto* widget = new ProofPreviewTile(std::move(tile));
                widget->setFixedSize(kTileWidth, kTileHeight);
                widget->setProperty("assetId", asset.value());
                flowLayout->addWidget(widget);
            }
            column->addWidget(tiles);
        }
        column->addWidget(spacer(12));
    }
    return box;
}

// Sets failureText_ as well as returning the block, so that syncBody() can replace the message
// later without rebuilding the retry button.
QWidget* FlowDetailDialog::failureBlock()
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("finance-detail-failure"));
    block->setFixedHeight(110);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    failureText_ = new QLabel(source_.error ? source_.error().value_or(QStringLiteral("详情加载失败"))
                                            : QStringLiteral("详情加载失败"));
    failureText_->setObjectName(QStringLiteral("finance-detail-error"));
    failureText_->setTextFormat(Qt::PlainText);
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(failureText_);
    auto* retry = new foundation::ActionButton(QStringLiteral("重试详情"), [this] {
        // The retry only asks the source; the skeleton and the result appear through later syncs.
        if (source_.refresh) {
            source_.refresh();
        }
    });
    retry->setObjectName(QStringLiteral("finance-detail-retry"));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return block;
}

void FlowDetailDialog::showRawData(const FinanceChannelRawData& raw)
{
    // The writer and the raw data are copied into the builder, so the raw panel doesn't refer back
    // to this dialog's members. Its result is ignored, since the panel is just for reading and
    // copying.
    ClipboardWriter clipboard = options_.clipboard;
    QCoro::connect(foundation::showAppDialogAny(this, [raw, clipboard] { return new RawDataPanel(raw, clipboard); }),
                   this, [](const std::any&) {});
}

void FlowDetailDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, AppTheme::forWidget(this).dialogBackground());
}

// The arguments other than context are taken by value, so they live in the coroutine while the
// dialog is open. The builder is not mutable and hands its captures on as copies. The result is
// the flow that the edit button closed the dialog with.
QCoro::Task<std::optional<FinanceFlow>> showFlowDetailDialog(QWidget* context, FlowDetailSource source,
                                                             FlowDetailOptions options,
                                                             std::optional<FinanceFlowSummary> summary)
{
    co_return co_await foundation::showAppDialog<FinanceFlow>(
        context, [source = std::move(source), options = std::move(options), summary = std::move(summary)]() -> QWidget* {
            return new FlowDetailDialog(source, options, summary);
        });
}

QCoro::Task<std::optional<FinanceFlow>> showFlowDetailDialog(QWidget* context, FinanceViewModel& model,
                                                             FinanceDetailViewModel& detail,
                                                             std::optional<FinanceFlowSummary> summary,
                                                             foundation::SaveAppFile save)
{
    FlowDetailOptions options;
    // Read once at opening; a permission that changes while the dialog is up doesn't show or hide
    // its edit button.
    options.canWrite = model.canWrite();
    // The options go into the dialog and may outlast the page's model, so the icon lookup checks a
    // QPointer and answers with nothing once the model is gone.
    const QPointer<FinanceViewModel> page(&model);
    options.iconUrl = [page](const DomainId& id) { return page ? page->catalogIconUrl(id) : std::nullopt; };
    options.save = std::move(save);
    co_return co_await showFlowDetailDialog(context, flowDetailSource(&detail), std::move(options), std::move(summary));
}

} // namespace finance
