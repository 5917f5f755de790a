/*
 * Switches one widget between a model's content, a spinner and a failure text with a retry button.
 * The model's changed signal runs sync(), which reads data, loading and error afresh and sets what
 * is visible; the last content widget is all it carries over. The retry button only starts a
 * refresh and leaves the display to sync().
 */
#include "foundation/ui/feedback/resource_body.h"

#include "foundation/core/detached_task.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/feedback/app_toast.h"

#include <QEvent>
#include <QVBoxLayout>

namespace foundation {

namespace {
// Keeps the spinner in the text colour of the look it sits in.
class SpinnerBox : public QWidget {
public:
    explicit SpinnerBox(AppSpinner* spinner) : spinner_(spinner)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange) {
            spinner_->setColor(AppTheme::forWidget(this).text());
        }
        QWidget::changeEvent(event);
    }
    // The constructor sets no colour, so a box that has seen no palette change yet gets it here.
    void showEvent(QShowEvent* event) override
    {
        spinner_->setColor(AppTheme::forWidget(this).text());
        QWidget::showEvent(event);
    }

private:
    AppSpinner* spinner_;
};
} // namespace

ResourceBody::ResourceBody(ResourceViewModelBase* model, Builder builder, bool keepContent, QWidget* parent)
    : QWidget(parent), model_(model), builder_(std::move(builder)), keepContent_(keepContent),
      spinner_(new AppSpinner)
{
    setObjectName(QStringLiteral("resource-body"));
    spinner_->setObjectName(QStringLiteral("resource-spinner"));
    spinner_->setAccessibleName(QStringLiteral("正在加载"));
    spinner_->setFixedSize(32, 32);
    spinner_->setStrokeWidth(3);
    spinnerBox_ = new SpinnerBox(spinner_);
    failureBox_ = new QWidget;
    failureBox_->setObjectName(QStringLiteral("resource-failure"));
    auto* failureLayout = new QVBoxLayout(failureBox_);
    failureLayout->setContentsMargins(20, 20, 20, 20);
    failureLayout->setSpacing(12);
    failureLayout->addStretch(1);
    failureText_ = new InputErrorText;
    failureText_->setObjectName(QStringLiteral("resource-failure-text"));
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(failureText_);
    retry_ = new ActionButton(QStringLiteral("重试"), [this] {
        // A press while a load is running is dropped, so no second refresh starts on top of it.
        if (model_ != nullptr && !model_->loading()) {
            startDetached(model_->refresh(), this);
        }
    });
    retry_->setObjectName(QStringLiteral("resource-retry"));
    failureLayout->addWidget(retry_, 0, Qt::AlignCenter);
    failureLayout->addStretch(1);
    // With a null model sync() returns before it sets any visibility, so the failure box has to
    // start hidden.
    failureBox_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spinnerBox_);
    layout->addWidget(failureBox_);
    errors_ = new ErrorToastListener(this, model, [guarded = QPointer<ResourceViewModelBase>(model)] {
        return guarded != nullptr ? guarded->error() : std::nullopt;
    });
    if (model != nullptr) {
        connect(model, &DisposeGuard::changed, this, &ResourceBody::sync);
    }
    // The model may already hold data or an error from before the connection was made.
    sync();
}

void ResourceBody::sync()
{
    if (model_ == nullptr) {
        return;
    }
    const bool hasData = model_->hasData();
    const bool loading = model_->loading();
    // During a reload with data present, keepContent_ false and no keepWhile_, this is false: the
    // content is hidden, not deleted, and the spinner takes its place.
    const bool showContent = hasData && (!loading || keepContent_ || (keepWhile_ && keepWhile_()));
    if (showContent) {
        QWidget* next = builder_ ? builder_(content_) : nullptr;
        if (next != content_) {
            if (content_ != nullptr) {
                content_->hide();
                // Deletion waits for the event loop, as the change may have come from a signal of
                // the old content itself; hiding it first keeps both from showing together.
                content_->deleteLater();
            }
            content_ = next;
            if (content_ != nullptr) {
                layout()->addWidget(content_);
            }
        }
    }
    if (content_ != nullptr) {
        content_->setVisible(showContent);
    }
    // A failed reload that still has data shows that data instead, and a model with no data, load
    // or error shows nothing.
    const bool failed = !showContent && !loading && !hasData && model_->error().has_value();
    if (failed) {
        failureText_->setErrorText(*model_->error());
    }
    failureBox_->setVisible(failed);
    spinnerBox_->setVisible(!showContent && !failed && (loading || model_->error().has_value()));
    spinner_->setAnimated(loading);
}

} // namespace foundation

#include "moc_resource_body.cpp"
