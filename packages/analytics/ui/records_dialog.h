#pragma once

// The records of one AI task: its run history, or the input and output of
// one run; from a history row the content of that run opens on top.

#include "analytics/view_models/plimo_ai_records_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
template <typename T>
class AppSegmentedTabs;
}

namespace analytics {

class DialogHeightAnimator;

class RecordsDialog : public QWidget {
    Q_OBJECT
public:
    RecordsDialog(PlimoAiRecordsViewModel* model, bool output, QWidget* parent = nullptr);

    bool showsOutput() const noexcept { return output_; }
    void setOutput(bool output);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* buildBody();
    QWidget* buildContent(const PlimoAiTaskContent& content);
    QWidget* buildHistory();
    void openRecord(const PlimoAiTask& record, bool output);

    DialogHeightAnimator* heights_ = nullptr;
    QPointer<PlimoAiRecordsViewModel> model_;
    bool output_;
    bool refreshed_ = false;
    QLabel* second_ = nullptr;
    QWidget* metadataSkeleton_ = nullptr;
    foundation::AppSegmentedTabs<bool>* tabs_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

// Shows the records until the dialog closes, then disposes the model (also
// when showing failed). `output` picks the tab shown first in content mode.
QCoro::Task<void> showPlimoAiRecords(QWidget* context, std::unique_ptr<PlimoAiRecordsViewModel> model, bool output);

// The call line under a content record's title: provider, model and tokens.
QString contentMetadata(const PlimoAiTaskContent& content);

} // namespace analytics
