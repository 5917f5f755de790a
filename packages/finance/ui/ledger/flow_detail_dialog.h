#pragma once

// The flow detail dialog: one flow in full, its proofs, the walk through its
// related records, and the channel's raw data behind five clicks on the title.

#include "finance/models/finance_flow.h"
#include "foundation/core/dispose_guard.h"
#include "foundation/core/file_pickers.h"
#include "foundation/core/one_shot_timer.h"
#include "foundation/core/picked_file.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace foundation {
class AppButton;
} // namespace foundation

namespace finance {

class FlowIcon;
class FinanceDetailViewModel;
class FinanceViewModel;

// What the dialog reads of the open flow detail and asks of it. The page
// fills it from its detail view model; every changed() of `notifier`
// re-syncs the dialog.
struct FlowDetailSource {
    QPointer<foundation::DisposeGuard> notifier;
    std::function<DomainId()> currentId;
    std::function<bool()> loading;
    std::function<std::optional<QString>()> error;
    std::function<std::optional<FinanceFlow>()> flow;
    std::function<bool()> canGoBack;
    std::function<void(DomainId)> showRecord;
    std::function<void()> back;
    std::function<void()> refresh;
    std::function<QCoro::Task<FinanceProofPreview>(DomainId flowId, DomainId assetId, int page, bool thumbnail,
                                                   bool refresh)>
        loadProof;
    std::function<QCoro::Task<foundation::PickedFile>(DomainId flowId, DomainId assetId)> loadOriginal;
};

// The source over the page's open detail; once the detail is gone the
// dialog's loads fail as closed previews do.
FlowDetailSource flowDetailSource(FinanceDetailViewModel* detail);

// Puts text on the system clipboard; throws when the clipboard refuses it.
using ClipboardWriter = std::function<void(const QString&)>;
void writeSystemClipboard(const QString& text);

using TimerFactory = std::function<std::unique_ptr<foundation::OneShotTimer>()>;

struct FlowDetailOptions {
    bool canWrite = false;
    // The catalogue's URL of an icon asset, or none.
    std::function<std::optional<QString>(const DomainId&)> iconUrl;
    foundation::SaveAppFile save;
    ClipboardWriter clipboard = writeSystemClipboard;
    TimerFactory timers;  // none: Qt timers
};

// One labelled value. Double clicks copy with a toast ("toast"), copy
// silently ("silent"), or do nothing.
class DetailField : public QWidget {
    Q_OBJECT
public:
    enum class Copy { none, toast, silent };
    struct Params {
        QString label;
        QString value;
        Copy copy = Copy::none;
        QString emptyText = QStringLiteral("未记录");
        QWidget* icon = nullptr;
        QString tooltip;
        std::function<void(const QString&)> onSilentCopy;
    };

    DetailField(Params params, ClipboardWriter clipboard, QWidget* parent = nullptr);

    QString label() const { return params_.label; }
    QString valueText() const;
    QLabel* valueLabel() const { return value_; }
    bool hasValue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copy();

    Params params_;
    ClipboardWriter clipboard_;
    QLabel* value_;
};

// A label cut to at most `lines` lines with an ellipsis; selectable.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, int lines, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString clamp(int width) const;
    void sync();
    QString full_;
    int lines_;
};

// The dialog's title, which opens the raw data after five clicks, each
// within 500 ms of the one before; a click anywhere else starts over.
class RawDataTitle : public ClampedLabel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds resetDelay{500};
    static constexpr int clicksToOpen = 5;

    RawDataTitle(const QString& text, std::function<void()> onOpen, TimerFactory timers = {}, QWidget* parent = nullptr);
    ~RawDataTitle() override;

    int count() const { return count_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tap();
    void reset();

    std::function<void()> onOpen_;
    std::unique_ptr<foundation::OneShotTimer> timer_;
    int count_ = 0;
};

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

// The placeholder of the content while a flow loads; one accessible node.
class DetailSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit DetailSkeleton(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int walk(int width, QPainter* painter) const;
};

// A scroll area as tall as its content, until its parent gives it less.
class FittedScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit FittedScroll(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class FlowDetailDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 480;
    static constexpr int inset = 22;

    FlowDetailDialog(FlowDetailSource source, FlowDetailOptions options, std::optional<FinanceFlowSummary> summary,
                     QWidget* parent = nullptr);
    ~FlowDetailDialog() override;

    // Body states, for tests and the screen's own re-sync.
    enum class Body { skeleton, failure, content };
    Body body() const { return body_; }
    std::optional<int> heldHeight() const { return held_; }
    // The flow shown now: the loaded one while its id is the current one.
    std::optional<FinanceFlow> shownFlow() const;

    void _showRecord(const DomainId& id);
    void _back();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void syncHeader(const std::optional<FinanceFlow>& shown);
    void syncBody(const std::optional<FinanceFlow>& shown);
    void syncEdit(const std::optional<FinanceFlow>& shown);
    void hold();
    QWidget* content(const FinanceFlow& flow);
    QWidget* statusRow(const FinanceFlow& flow);
    QWidget* proofSections(const FinanceFlow& flow);
    QWidget* field(DetailField::Params params);
    QWidget* actorField(const QString& label, const std::optional<DomainId>& id, const QString& nickname,
                        const QString& username);
    QWidget* failureBlock();
    void showRawData(const FinanceChannelRawData& raw);
    void copyRawData(const QString& text);

    FlowDetailSource source_;
    FlowDetailOptions options_;
    std::optional<FinanceFlowSummary> summary_;
    std::optional<int> held_;
    Body body_ = Body::skeleton;
    // What the body shows now, to rebuild only when it changes.
    std::optional<FinanceFlow> bodyFlow_;
    bool bodyBuilt_ = false;
    bool bodyCanGoBack_ = false;
    std::optional<DomainId> titleKey_;
    QString titleText_;
    bool titleIsTrigger_ = false;

    QWidget* headerLeading_;
    FlowIcon* icon_;
    QWidget* titleSlot_;
    QPointer<QLabel> title_;
    QVBoxLayout* layout_;
    QWidget* bodySlot_;
    QVBoxLayout* bodyLayout_;
    QPointer<QWidget> bodyWidget_;
    QWidget* footer_;
    foundation::AppButton* edit_;
    QLabel* failureText_ = nullptr;
};

// Opens the dialog over `context`'s window: the shown flow when "编辑" was
// pressed, none when it was closed.
QCoro::Task<std::optional<FinanceFlow>> showFlowDetailDialog(QWidget* context, FlowDetailSource source,
                                                             FlowDetailOptions options,
                                                             std::optional<FinanceFlowSummary> summary);

// The dialog over the page's view model and its open detail.
QCoro::Task<std::optional<FinanceFlow>> showFlowDetailDialog(QWidget* context, FinanceViewModel& model,
                                                             FinanceDetailViewModel& detail,
                                                             std::optional<FinanceFlowSummary> summary,
                                                             foundation::SaveAppFile save);

// The raw data panel "渠道原始明细".
class RawDataPanel : public QWidget {
    Q_OBJECT
public:
    RawDataPanel(const FinanceChannelRawData& raw, ClipboardWriter clipboard, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A party's account, else its id.
QString _partyAccount(const QString& account, const QString& id);
// The text of a raw value: a string as it is, anything else as compact JSON.
QString rawValueText(const foundation::Json& value);

} // namespace finance
