/*
 * Builds the question that asks whether to stop a running import, and hands the answer to
 * closeAppDialog(): true from the stop button, false from the header's close action and the keep
 * button. Nothing here stops the import itself; that is left to whoever receives the answer. It
 * also watches the model and closes with false when the stage becomes done, as there is then
 * nothing left to stop.
 */
#include "finance/ui/statement_import/import_stop_question.h"

#include "finance/ui/statement_import/import_style.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace finance {

using foundation::AppButton;
using Stage = FinanceImportStage;
using import_style::wrapped;

ImportStopQuestion::ImportStopQuestion(FinanceImportViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("finance-import-stop-question"));
    setFixedWidth(400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(new foundation::AppDialogHeader(
        foundation::AppDialogHeader::titleText(QStringLiteral("终止本次导入？")), nullptr,
        [this] { foundation::closeAppDialog(this, false); }));
    auto* text = wrapped(QStringLiteral("finance-import-stop-text"));
    text->setText(QStringLiteral("本次新增和覆盖的记录将撤回，已上传的临时文件会被清除。"));
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* stop = AppButton::textButton(QStringLiteral("终止导入"));
    stop->setObjectName(QStringLiteral("finance-import-stop-confirm"));
    stop->setType(QStringLiteral("danger"));
    stop->setStyleOverride([] {
        // A danger action that fills red under the pointer.
        foundation::ButtonStyle style;
        // Captured by value in both functions, because they are kept in the style and run after
        // this block has returned.
        const QColor danger = QColor::fromRgba(foundation::StatusColors::danger);
        style.background = [danger](foundation::InteractionStates states) {
            return states.testFlag(foundation::InteractionState::Hovered) ? danger : QColor(Qt::transparent);
        };
        style.foreground = [danger](foundation::InteractionStates states) {
            return states.testFlag(foundation::InteractionState::Hovered) ? QColor(Qt::white) : danger;
        };
        style.iconColor = style.foreground;
        return style;
    }());
    stop->setOnPressed([this] { foundation::closeAppDialog(this, true); });
    auto* keep = new AppButton(QStringLiteral("继续导入"));
    keep->setObjectName(QStringLiteral("finance-import-stop-keep"));
    keep->setType(QStringLiteral("primary"));
    keep->setOnPressed([this] { foundation::closeAppDialog(this, false); });
    buttons->addWidget(stop);
    buttons->addWidget(keep);
    layout->addLayout(buttons);
    // Without a model the question still works, but it does not close by itself.
    if (model_) {
        connect(model_, &foundation::DisposeGuard::changed, this, [this] {
            // The model can signal several changes after it is done; closing_ lets the first one
            // schedule the close and ignores the rest. Other stages leave the question open.
            if (closing_ || !model_ || model_->stage() != Stage::done) {
                return;
            }
            closing_ = true;
            // After the current frame, so the dialog underneath shows the result first.
            QTimer::singleShot(16, this, [this] { foundation::closeAppDialog(this, false); });
        });
    }
}

} // namespace finance
