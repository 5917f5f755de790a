/*
 * Declares the sheet widget that keeps one flow's form in state_ and plain pointers to the
 * controls that show it. Outside code works with it through submit(), state() and the text
 * controllers, while opening other modules is left to the callbacks given to the constructor.
 * Submitting, loading, picking a time and prefilling an account are coroutines, so members may
 * have changed between the start of such a call and its resumption. The model and the editor are
 * taken by reference and watched through QPointer, not owned.
 */
#pragma once

// The flow entry sheet: records a new income or expense flow, or edits a
// stored one. The editor owns what outlives the sheet (proofs, parents, the
// draft, sending); the sheet owns its form (FlowFormState) and re-syncs its
// widgets from it and from the editor in place.

#include "finance/view_models/ledger/flow_form_state.h"
#include "foundation/core/file_pickers.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>

// The class below uses these types only through pointers and references, so forward declarations
// are enough. Code that calls into one of them has to include its header itself.
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
class ActionButton;
class AppButton;
class AppDialogHeader;
class DialogActionButton;
class ErrorToastListener;
class InputErrorText;
class TextController;
} // namespace foundation

namespace finance {

class CascadePicker;
class CategoryPicker;
class Choice;
class FinanceFlowEditor;
class FinanceViewModel;
class FormGroup;
class LedgerField;
class ParentNumbersField;
class ProofAttachments;
class Segments;

class FlowDialog : public QWidget {
    Q_OBJECT
public:
    // Opens another module (or the import) and completes when the user is back.
    using Action = std::function<QCoro::Task<void>()>;

    static constexpr int sheetWidth = 500;

    // An omitted Action is an empty std::function, and calling one throws std::bad_function_call,
    // so each has to be tested before use.
    FlowDialog(FinanceViewModel& model, FinanceFlowEditor& editor, Action importAction = {},
               Action manageCategories = {}, Action manageChannelAccounts = {}, foundation::SaveAppFile save = {},
               QWidget* parent = nullptr);
    ~FlowDialog() override;

    // Hands out the live form, not a copy. Writing through the reference changes state_ alone and
    // does not refresh the widgets.
    FlowFormState& state() { return state_; }
    // An unknown key gives nullptr, because QHash::value() returns a default-built value for a
    // missing entry.
    foundation::TextController* controller(const QString& key) const { return controllers_.value(key); }
    foundation::TextController* parentInput() const { return parentInput_; }

    QCoro::Task<void> submit();

    // Tall enough for every section; the overlay keeps it inside the window.
    QSize sizeHint() const override;

private:
    // Ties one status drop-down to its label and key. choice stays null until the control is
    // built, so a loop over statuses_ before that meets null pointers.
    struct StatusField {
        QString label;
        QString key;
        Choice* choice = nullptr;
    };

    void build();
    QWidget* buildHeader();
    QWidget* buildFooter();
    QWidget* buildTimeField();
    QWidget* partyCell(const QString& label, const QString& key, int maxLength);
    void rebuildAmountGroup();
    void sync();
    void syncFieldOptions();
    void syncPickers();
    void syncErrors();
    void syncFooter();
    // Applies a user's change in one step, re-syncs and hands the form to the draft.
    void choose(const std::function<void()>& change);
    void pushTexts();
    void draftChanged();
    std::optional<QString> fieldError(const QString& key) const;
    bool stillShown() const;
    bool editorAllowed() const;

    void loadCategories(bool refresh = false);
    void loadAccounts(bool refresh = false);
    QCoro::Task<void> runCategoryLoad(int generation, bool refresh);
    QCoro::Task<void> runAccountLoad(int generation, bool refresh);
    void selectChannel(const QString& id);
    // Taken by value, the account lives in the coroutine's frame. A reference could dangle once
    // the caller has moved on after the first suspension; the same goes for the list of
    // offerFlowAccounts().
    QCoro::Task<void> prefillAccount(FinanceChannelAccount account);
    QCoro::Task<void> manageChannelAccounts();
    QCoro::Task<void> manageCategories();
    void chooseRecordType(const QString& type);
    void completeTime();
    QCoro::Task<void> pickTime();
    QCoro::Task<void> offerFlowAccounts(QList<FlowAccountEntry> entries);
    void reset();
    void close(std::optional<DomainId> result);
    QIcon categoryIcon() const;
    QIcon categoryMenuIcon(const FinanceCategory& category) const;

    // Each QPointer turns null when its object is destroyed, so code that resumes after a co_await
    // can tell whether the model or the editor still exists.
    QPointer<FinanceViewModel> model_;
    QPointer<FinanceFlowEditor> editor_;
    Action importAction_;
    Action manageCategories_;
    Action manageChannelAccounts_;
    foundation::SaveAppFile save_;
    FlowFormState state_;
    // The hash holds plain pointers and deletes nothing when it goes; fields_ and partyErrors_
    // work the same way. A rebuild that deletes a control has to drop or replace its entry too.
    QHash<QString, foundation::TextController*> controllers_;
    foundation::TextController* parentInput_ = nullptr;
    bool pushing_ = false;
    bool closed_ = false;
    bool submitting_ = false;

    QVBoxLayout* sections_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    foundation::AppDialogHeader* header_ = nullptr;
    Segments* segments_ = nullptr;
    foundation::AppButton* retryCategories_ = nullptr;
    foundation::AppButton* retryAccounts_ = nullptr;
    CascadePicker* channelPicker_ = nullptr;
    CategoryPicker* categoryPicker_ = nullptr;
    FormGroup* pickerGroup_ = nullptr;
    FormGroup* titleGroup_ = nullptr;
    FormGroup* amountGroup_ = nullptr;
    std::pair<bool, bool> amountRows_{true, true};
    FormGroup* statusGroup_ = nullptr;
    FormGroup* remarkGroup_ = nullptr;
    QWidget* timeRow_ = nullptr;
    foundation::AppButton* timePicker_ = nullptr;
    ParentNumbersField* parents_ = nullptr;
    QWidget* partyTable_ = nullptr;
    QHash<QString, LedgerField*> fields_;
    QHash<QString, foundation::InputErrorText*> partyErrors_;
    std::array<StatusField, 3> statuses_;
    ProofAttachments* proofs_ = nullptr;
    foundation::InputErrorText* message_ = nullptr;
    foundation::ActionButton* importButton_ = nullptr;
    foundation::AppButton* resetButton_ = nullptr;
    foundation::AppButton* cancelButton_ = nullptr;
    QLabel* restoredNote_ = nullptr;
    foundation::DialogActionButton* saveButton_ = nullptr;
    foundation::ErrorToastListener* toasts_ = nullptr;
};

} // namespace finance
