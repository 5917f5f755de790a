#pragma once

// The flow detail dialog: one flow in full, its proofs, the walk through its
// related records, and the channel's raw data behind five clicks on the title.

#include "finance/models/finance_flow.h"
#include "finance/ui/ledger/detail_fields.h"
#include "finance/ui/ledger/related_records_menu.h"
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

struct FlowDetailOptions {
    bool canWrite = false;
    // The catalogue's URL of an icon asset, or none.
    std::function<std::optional<QString>(const DomainId&)> iconUrl;
    foundation::SaveAppFile save;
    ClipboardWriter clipboard = writeSystemClipboard;
    TimerFactory timers;  // none: Qt timers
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
