#pragma once

// The "批量导入收支" dialog: the whole view of one statement import. It shows
// one FinanceImportViewModel and does everything through it; the page that
// shows the dialog owns and disposes the model.

#include "finance/view_models/statement_import/finance_import_view_model.h"
#include "foundation/core/async_latch.h"

#include <QAbstractButton>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QStringListModel;
class QProgressBar;
class QVariantAnimation;

namespace foundation {
class AppButton;
class AppSpinner;
class InputErrorText;
} // namespace foundation

namespace finance {

// The file tile: a large button with the chosen files or "选择文件".
class ImportFileButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImportFileButton(QWidget* parent = nullptr);

    // None as the action disables the tile.
    void sync(const QString& fileNames, std::optional<std::int64_t> recordCount, bool busy,
              std::function<void()> onPressed);

    QString title() const;
    // The hint under the title; empty while busy.
    QString hint() const;
    bool busy() const noexcept { return busy_; }
    // ImportFileButtonState: whether the pointer is over an enabled tile.
    bool hovered() const noexcept { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class IconCircle;
    void setHovered(bool hovered);
    void place();

    IconCircle* icon_;
    foundation::AppSpinner* spinner_;
    QLabel* title_;
    QLabel* hint_;
    QVariantAnimation* rise_;
    std::function<void()> onPressed_;
    QString fullTitle_;
    bool busy_ = false;
    bool hovered_ = false;
    bool documents_ = false;
};

// A bordered list of row labels, one line each, whose lines can be selected
// (Ctrl+A for all) and copied (Ctrl+C). One view, however many rows: a plan
// may hold 10,000 issues.
class ImportRowList final : public QListView {
    Q_OBJECT
public:
    explicit ImportRowList(QWidget* parent = nullptr);

    // Sets the lines only when they changed, so selection and scroll survive a re-sync.
    void setTexts(const QStringList& texts);
    QStringList texts() const;
    // The selected lines joined by line breaks (all lines when none is selected).
    QString selectedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QStringListModel* model_;
};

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

// The question before a running import is stopped; true stops it. It closes
// itself with false once the import finishes while it is open.
class ImportStopQuestion final : public QWidget {
    Q_OBJECT
public:
    explicit ImportStopQuestion(FinanceImportViewModel* model, QWidget* parent = nullptr);

private:
    QPointer<FinanceImportViewModel> model_;
    bool closing_ = false;
};

} // namespace finance
