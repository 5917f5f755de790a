#pragma once

// The finance page: the period selector beside the workspace's header, the
// trend card, the period's three key figures and the income and expense
// lists; it opens the entry sheet, the flow detail and the account drawer
// over its one FinanceViewModel.

#include "finance/models/finance_flow.h"
#include "finance/models/finance_icon.h"
#include "finance/models/finance_overview.h"
#include "finance/view_models/statement_import/finance_import_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/file_pickers.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
class DateSelector;
class ErrorToastListener;
} // namespace foundation

namespace finance {

class FinanceFlowEditor;
class FinanceViewModel;

// The period's key figures: "总收入", "总支出" and "现金流".
class Metrics : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileHeight = 97;

    explicit Metrics(QWidget* parent = nullptr);
    void sync(std::optional<FinanceOverview> overview, bool loading);
    // The value shown in the tile of that name ("cash-in", "cash-out", "cashflow").
    QString valueText(const QString& name) const;

private:
    QList<QLabel*> values_;
};

class FinanceView : public QWidget {
    Q_OBJECT
public:
    using Entry = std::function<QCoro::Task<void>()>;
    // Decodes one catalogue icon ahead of use at pixels × pixels.
    using Precache = std::function<QCoro::Task<void>(QString url, int pixels)>;

    struct Services {
        foundation::SaveAppFile save;
        foundation::PickFiles pickAttachments;
        foundation::PickFile pickCredential;
        // The statement import's files and the session's events.
        foundation::PickFiles pickImportFiles;
        FinanceImportViewModel::SubscribeEvents events;
        Precache precache;  // none: the shared image loader
    };

    static constexpr int wideFrom = 720;
    static constexpr int cardHeight = 352;
    static constexpr int heightReserve = 498;
    static constexpr int maxPreloads = 4;
    static inline const QString savedText = QStringLiteral("收支流水已保存");

    FinanceView(FinanceViewModel* model, QWidget* header, Entry onOpenCategories, Entry onOpenChannelAccounts,
                Services services = {}, QWidget* parent = nullptr);
    ~FinanceView() override;

    FinanceViewModel* model() const { return model_; }
    // The list cards' height and whether they stand side by side now.
    int listHeight() const { return listHeight_; }
    bool sideBySide() const { return sideBySide_; }
    int activePreloads() const { return activePreloads_; }

    QCoro::Task<void> _create(QString recordType);
    QCoro::Task<void> _entryEditor(std::unique_ptr<FinanceFlowEditor> editor);
    // The statement import over the page; its model is disposed however the dialog ends.
    QCoro::Task<void> _import();
    static QCoro::Task<void> importFrom(QPointer<FinanceView> view);
    QCoro::Task<void> _showDetail(FinanceFlowSummary summary);
    QCoro::Task<void> _showDetailById(DomainId id, std::optional<FinanceFlowSummary> summary);
    void _openAccount(FinanceFlowSummary summary);
    void _closeAccount();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void layoutCards();
    void syncHeading();
    void _preloadIcons();
    QCoro::Task<void> _preloadNext();
    bool mounted() const;

    QPointer<FinanceViewModel> model_;
    QPointer<QWidget> header_;
    Entry onOpenCategories_;
    Entry onOpenChannelAccounts_;
    Services services_;

    QWidget* panel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* heading_ = nullptr;
    foundation::DateSelector* period_ = nullptr;
    QWidget* trend_ = nullptr;
    Metrics* metrics_ = nullptr;
    QWidget* income_ = nullptr;
    QWidget* expense_ = nullptr;
    QGridLayout* cards_ = nullptr;
    int listHeight_ = cardHeight;
    bool sideBySide_ = false;

    std::optional<FinanceFlowSummary> _accountSource;
    QPointer<QWidget> drawer_;

    // Icon pre-caching: the list last taken, its decode size, and the queue.
    std::optional<QList<FinanceIcon>> _preloadedIcons;
    int _cachePixels = 0;
    std::shared_ptr<QStringList> _preloadQueue;
    int activePreloads_ = 0;
};

} // namespace finance
