#pragma once

// The "AI详情" dialog of one Plimo user: the avatar selector, five previews
// of the chosen avatar's pictures, and the table of its AI tasks with their
// records and reruns.

#include "analytics/view_models/plimo_user_ai_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace foundation {
class ManagementTable;
template <class T>
class AppDropdownField;
} // namespace foundation

namespace analytics {

class DialogHeightAnimator;

// Five tiles: the original, the two marked pictures and the two overlays.
class AvatarPreviews : public QWidget {
    Q_OBJECT
public:
    explicit AvatarPreviews(const PlimoAiAvatarDetail& detail, QWidget* parent = nullptr);
};

class AiDialog : public QWidget {
    Q_OBJECT
public:
    explicit AiDialog(PlimoUserAiViewModel* model, QWidget* parent = nullptr);

    // The selector's identity: it starts afresh after every selection.
    QString selectorKey() const;
    bool rerunning() const noexcept { return rerunning_; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void syncSelector();
    void syncDetail();
    void syncTasks();
    static void placeSelectedMarks(QWidget* box);
    QCoro::Task<void> openSelector();
    QCoro::Task<void> rerun(PlimoAiTask task);
    void openRecords(const PlimoAiTask& task, bool history, bool output);
    bool mayOpenRecords() const;

    DialogHeightAnimator* heights_ = nullptr;
    QPointer<PlimoUserAiViewModel> model_;
    bool refreshed_ = false;
    bool rerunning_ = false;
    bool opening_ = false;
    QVBoxLayout* selectorSlot_ = nullptr;
    QWidget* selector_ = nullptr;  // the field or its placeholder bar
    QString selectorIdentity_;
    QScrollArea* scroll_ = nullptr;
    QWidget* detailBox_ = nullptr;
    QString detailIdentity_;
    foundation::ManagementTable* tasks_ = nullptr;
};

// Shows the dialog until it closes, then disposes the model and answers
// whether a rerun was accepted; a failure to show disposes it too.
QCoro::Task<bool> showPlimoUserAi(QWidget* context, std::unique_ptr<PlimoUserAiViewModel> model);

} // namespace analytics
