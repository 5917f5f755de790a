#pragma once

// The "批量导入收支" dialog: the whole view of one statement import. It shows
// one FinanceImportViewModel and does everything through it; the page that
// shows the dialog owns and disposes the model.

#include "finance/ui/statement_import/import_file_button.h"
#include "finance/ui/statement_import/import_row_list.h"
#include "finance/ui/statement_import/import_stop_question.h"
#include "finance/view_models/statement_import/finance_import_view_model.h"
#include "foundation/core/async_latch.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace foundation {
class AppButton;
class InputErrorText;
} // namespace foundation

namespace finance {

// The pending overwrite question, if any.
struct ImportDialogState {
    QList<std::int64_t> indices;
    std::optional<foundation::AsyncLatch<std::optional<bool>>> completion;

    bool pending() const { return completion.has_value(); }
};

class ImportDialog final : public QWidget {
    Q_OBJECT
public:
    explicit ImportDialog(FinanceImportViewModel* model, QWidget* parent = nullptr);
    // Answers a pending question false.
    ~ImportDialog() override;

    FinanceImportViewModel* model() const { return model_; }
    const ImportDialogState& state() const noexcept { return state_; }

    // What upload is handed: opens the question only while the dialog is
    // shown and on top, else answers false at once.
    QCoro::Task<std::optional<bool>> _confirmOverwrite(QList<std::int64_t> indices);
    void _answerOverwrite(bool answer);
    QCoro::Task<void> _close();

    // The question for these entry indices, and its tooltip lines from the fourth on.
    static QString overwriteQuestion(const FinanceImportViewModel& model, const QList<std::int64_t>& indices);
    static QStringList overwriteTipLines(const FinanceImportViewModel& model, const QList<std::int64_t>& indices);
    // Every index's channel_trans_no, one a line, in the question's order.
    static QString duplicateTransactionNumbers(const FinanceImportViewModel& model,
                                               const QList<std::int64_t>& indices);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void syncRows(ImportRowList* box, const QStringList& texts);
    void copyDuplicates();
    void showOverwriteTip(const QPoint& at);
    bool isCurrentRoute() const;
    void fitToWindow();
    void fitBody();

    QPointer<FinanceImportViewModel> model_;
    ImportDialogState state_;
    bool syncing_ = false;

    foundation::AppButton* templateButton_ = nullptr;
    foundation::AppButton* closeButton_ = nullptr;
    QWidget* scrollArea_ = nullptr;

    QWidget* fileView_ = nullptr;
    ImportFileButton* tile_ = nullptr;
    QLabel* issues_ = nullptr;
    ImportRowList* issueRows_ = nullptr;

    QWidget* checkView_ = nullptr;
    QLabel* checking_ = nullptr;
    QLabel* overwrite_ = nullptr;
    QPointer<QWidget> overwriteTip_;

    QWidget* progressView_ = nullptr;
    QLabel* progressNames_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressStatus_ = nullptr;

    QWidget* resultView_ = nullptr;
    QLabel* result_ = nullptr;
    QLabel* skippedNote_ = nullptr;
    ImportRowList* skippedRows_ = nullptr;
    QLabel* unlinkedNote_ = nullptr;
    ImportRowList* unlinkedRows_ = nullptr;

    foundation::InputErrorText* error_ = nullptr;
    QWidget* actions_ = nullptr;
    foundation::AppButton* upload_ = nullptr;
    foundation::AppButton* declineButton_ = nullptr;
    foundation::AppButton* overwriteButton_ = nullptr;
};

} // namespace finance
