#pragma once

// The ledger's one autocomplete: a text field with a panel of suggestions
// under it. It searches 200 ms after the user stops typing (at once when the
// field gains the focus), keeps the caret in the field whatever is clicked in
// the panel, and, over frequent accounts, deletes an option after a right
// click and a confirming click. FlowAutocomplete<Option> adapts any option
// type to the type-free core below.

#include "finance/models/finance_flow.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/one_shot_timer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
class AppTextField;
class TextController;
} // namespace foundation

namespace finance {

// An option's two lines and its identity.
struct FlowOptionDescription {
    QString detail;
    foundation::DomainId id;
    QString title;
};

class FlowAutocompletePanel;
class FlowOptionRow;

class FlowAutocompleteCore : public QWidget {
    Q_OBJECT
public:
    using Options = QList<std::any>;
    using Search = std::function<QCoro::Task<Options>(QString text)>;
    using Select = std::function<void(const std::any& option)>;
    using Describe = std::function<FlowOptionDescription(const std::any& option)>;
    using Delete = std::function<QCoro::Task<void>(std::any option)>;
    using FieldBuilder = std::function<foundation::AppTextField*(QWidget* parent)>;

    static constexpr int debounceMs = 200;
    static constexpr int minPanelWidth = 260;
    static constexpr int maxPanelHeight = 240;

    FlowAutocompleteCore(QString keyPrefix, foundation::TextController* controller, Search search, Select onSelected,
                         Describe describe, Delete onDelete, bool manualEntry, const FieldBuilder& fieldBuilder,
                         std::unique_ptr<foundation::OneShotTimer> timer = nullptr, QWidget* parent = nullptr);
    ~FlowAutocompleteCore() override;

    foundation::AppTextField* field() const noexcept { return field_; }
    // Moves the text listener to another controller; its text becomes the last seen.
    void setController(foundation::TextController* controller);

    // The panel while it is shown, else null.
    QWidget* panel() const;
    bool panelShown() const;
    int highlighted() const noexcept { return highlighted_; }
    const Options& options() const noexcept { return options_; }
    std::optional<foundation::DomainId> armedId() const { return armed_; }
    std::optional<foundation::DomainId> deletingId() const { return deleting_; }
    int generation() const noexcept { return generation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FlowAutocompletePanel;
    friend class FlowOptionRow;
    void textChanged();
    QCoro::Task<void> runSearch(bool keepOpen = false);
    void hidePanel();
    void showPanel();
    void choose(int index);
    QCoro::Task<void> remove(int index);
    void rowClicked(int index);
    void rowRightClicked(int index);
    bool handleKey(QKeyEvent* event);
    void place();
    void watchAncestors();
    QString emptyText() const;

    QString keyPrefix_;
    QPointer<foundation::TextController> controller_;
    Search search_;
    Select onSelected_;
    Describe describe_;
    Delete onDelete_;
    bool manualEntry_;
    std::unique_ptr<foundation::OneShotTimer> timer_;
    foundation::AppTextField* field_ = nullptr;
    QPointer<FlowAutocompletePanel> panel_;
    QList<QPointer<QWidget>> watched_;

    Options options_;
    bool failed_ = false;
    int highlighted_ = 0;
    int generation_ = 0;
    QString lastText_;
    bool selecting_ = false;
    std::optional<foundation::DomainId> armed_;
    std::optional<foundation::DomainId> deleting_;
};

template <typename Option>
class FlowAutocomplete : public FlowAutocompleteCore {
public:
    struct Params {
        QString keyPrefix;
        foundation::TextController* controller = nullptr;
        std::function<QCoro::Task<QList<Option>>(QString text)> search;
        std::function<void(const Option&)> onSelected;
        std::function<FlowOptionDescription(const Option&)> describe;
        // None: options cannot be deleted.
        std::function<QCoro::Task<void>(Option)> onDelete;
        bool manualEntry = false;
        FieldBuilder fieldBuilder;
        std::unique_ptr<foundation::OneShotTimer> timer;
    };

    explicit FlowAutocomplete(Params params, QWidget* parent = nullptr)
        : FlowAutocompleteCore(std::move(params.keyPrefix), params.controller, wrapSearch(std::move(params.search)),
                               wrapSelect(std::move(params.onSelected)), wrapDescribe(std::move(params.describe)),
                               wrapDelete(std::move(params.onDelete)), params.manualEntry, params.fieldBuilder,
                               std::move(params.timer), parent)
    {
    }

    // The option at `index` of the shown list.
    Option optionAt(int index) const { return std::any_cast<Option>(options().at(index)); }

private:
    static Search wrapSearch(std::function<QCoro::Task<QList<Option>>(QString)> search)
    {
        // coroutine-closure: kept alive by keepClosure
        return foundation::keepClosure([search = std::move(search)](QString text) -> QCoro::Task<Options> {
            const QList<Option> found = co_await search(std::move(text));
            Options erased;
            for (const Option& option : found) {
                erased.append(std::any(option));
            }
            co_return erased;
        });
    }
    static Select wrapSelect(std::function<void(const Option&)> select)
    {
        return [select = std::move(select)](const std::any& option) { select(std::any_cast<const Option&>(option)); };
    }
    static Describe wrapDescribe(std::function<FlowOptionDescription(const Option&)> describe)
    {
        return [describe = std::move(describe)](const std::any& option) {
            return describe(std::any_cast<const Option&>(option));
        };
    }
    static Delete wrapDelete(std::function<QCoro::Task<void>(Option)> remove)
    {
        if (!remove) {
            return nullptr;
        }
        // coroutine-closure: kept alive by keepClosure
        return foundation::keepClosure([remove = std::move(remove)](std::any option) -> QCoro::Task<void> {
            co_await remove(std::any_cast<Option>(std::move(option)));
        });
    }
};

// A party field of the entry sheet over the page's frequent accounts: key
// "finance-flow-account-" + text key, search and deletion through the view
// model, "无账号" for an account left empty.
FlowAutocomplete<FinanceFlowAccount>* flowAccountField(FinanceViewModel& finance, const QString& textKey,
                                                       foundation::TextController* controller,
                                                       std::function<void(const FinanceFlowAccount&)> onSelected,
                                                       FlowAutocompleteCore::FieldBuilder fieldBuilder,
                                                       QWidget* parent = nullptr);

// After a save: which of the flow's new (account, name) pairs to remember.
// Closes with the checked pairs, an empty list ("不加入") or no result.
class FlowAccountOfferDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int dialogWidth = 380;

    explicit FlowAccountOfferDialog(QList<FinanceFlowAccountPair> entries, QWidget* parent = nullptr);

    QList<FinanceFlowAccountPair> chosen() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    QList<FinanceFlowAccountPair> entries_;
    QList<int> chosen_;
    QWidget* save_ = nullptr;
};

} // namespace finance
