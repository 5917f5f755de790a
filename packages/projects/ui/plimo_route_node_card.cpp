/*
 * Builds and refreshes one card of the route chain form. The constructor creates the controls
 * once; sync() then writes the draft, its errors and the enabled state into them, and returns
 * early when its inputs have not changed. Edits travel the other way: callbacks write to the
 * shared draft or call the editor's model, then clear the matching errors through the editor.
 * relayout() rearranges the same widgets by width, and eventFilter() turns a press and release on
 * the handle into a nodeDragged() call on the editor.
 */
#include "projects/ui/plimo_route_node_card.h"

#include "projects/ui/plimo_configuration_editor.h"

#include "projects/ui/plimo_form.h"
#include "projects/ui/plimo_model_price_section.h"

#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_glyphs.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
namespace projects {

using foundation::AppButton;
using foundation::AppDropdownField;
using foundation::AppSwitch;
using foundation::AppTextField;
using foundation::AppTextFieldParams;
using foundation::AppTheme;
using foundation::FieldFailures;

// ---------------------------------------------------------------- node card

PlimoRouteNodeCard::PlimoRouteNodeCard(PlimoConfigurationEditor* editor, RouteNodeDraftPtr draft, QWidget* parent)
    : QWidget(parent), editor_(editor), draft_(std::move(draft))
{
    setObjectName(QStringLiteral("route-node-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 12, 10, 12);
    column->setSpacing(12);
    handle_ = new QLabel;
    handle_->setFixedSize(28, 40);
    handle_->setAlignment(Qt::AlignCenter);
    handle_->setToolTip(QStringLiteral("拖动调整执行顺序"));
    // The handle is a plain label, so the card watches its mouse events from outside, in
    // eventFilter().
    handle_->installEventFilter(this);
    provider_ = new AppDropdownField<QString>;
    model_ = new AppDropdownField<QString>;
    attempts_ = new AppTextField;
    delete_ = AppButton::iconButton(foundation::kitGlyphIcon(foundation::KitGlyph::Close), QStringLiteral("删除节点"));
    delete_->setToolTip(QStringLiteral("删除节点"));
    delete_->setAccessibleName(QStringLiteral("删除节点"));
    delete_->setFixedSize(32, 32);
    top_ = new QGridLayout;
    top_->setHorizontalSpacing(16);
    top_->setVerticalSpacing(8);
    column->addLayout(top_);

    // Takes the two pointers by reference, so one call creates the box and also fills in the
    // member switch and its error text. The returned box is what relayout() places in the grid.
    auto nodeSwitch = [](const QString& label, AppSwitch*& control, foundation::InputErrorText*& error) {
        auto* box = new QWidget;
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new QLabel(label));
        control = new AppSwitch;
        control->setAccessibleName(label);
        line->addWidget(control);
        line->addStretch(1);
        auto* holder = new QWidget;
        holder->setLayout(line);
        holder->setFixedHeight(40);
        rows->addWidget(holder);
        error = new foundation::InputErrorText;
        error->hide();
        rows->addWidget(error);
        return box;
    };
    reasoningBox_ = nodeSwitch(QStringLiteral("深度思考"), reasoning_, reasoningError_);
    webSearchBox_ = nodeSwitch(QStringLiteral("联网搜索"), webSearch_, webSearchError_);
    webSearchBox_->setToolTip(QStringLiteral("当前暂不支持联网搜索"));
    temperature_ = new AppTextField;
    topP_ = new AppTextField;
    maxOutput_ = new AppTextField;
    options_ = new QGridLayout;
    options_->setHorizontalSpacing(16);
    options_->setVerticalSpacing(12);
    column->addLayout(options_);
    // Both grids are still empty here, which makes relayout() fill them whatever the width. The
    // fields above were created without a parent and get one when they enter a layout.
    relayout();
}

QWidget* PlimoRouteNodeCard::handle() const
{
    return handle_;
}

// The index names the card's place in the chain and is part of its error keys and object names, so
// a card that moves has to be synced again with its new index.
void PlimoRouteNodeCard::sync(int index, const PlimoConfigurationItems& models)
{
    index_ = index;
    const auto& state = editor_->state_;
    const bool enabled = !state.saving && !state.readOnly;
    const QString prefix = QStringLiteral("node.") + QString::number(index);
    auto* editorModel = editor_->editor_;
    const int count = static_cast<int>(editorModel->nodes().size());
    // A keystroke redraws the whole form: cards whose inputs are unchanged stay as they are.
    QStringList inputs{prefix,
                       QString::number(enabled),
                       QString::number(count > 1),
                       QString::number(editorModel->generation()),
                       QString::number(models.size()),
                       draft_->provider,
                       draft_->modelId,
                       draft_->attempts,
                       draft_->temperature,
                       draft_->topP,
                       draft_->maxOutput,
                       QString::number(draft_->reasoning),
                       QString::number(draft_->webSearch)};
    for (const auto& [key, message] : state.errors) {
        // The dot after the prefix matters: without it, node 1 would also pick up the errors of
        // node 10.
        if (key.startsWith(prefix + QLatin1Char('.'))) {
            inputs << key << message;
        }
    }
    // A control character between the parts keeps neighbours apart: "1", "12" and "11", "2" give
    // different signatures.
    const QString signature = inputs.join(QChar(0x1f));
    // Whatever the code below reads has to be reflected in the inputs above; otherwise a change to
    // it alone stops here and the card stays stale.
    if (signature == signature_) {
        return;
    }
    signature_ = signature;
    // The label counts from 1, while object names and error keys count from 0.
    handle_->setText(QString::number(index + 1));
    handle_->setObjectName(QStringLiteral("route-node-drag-") + QString::number(index));
    handle_->setCursor(enabled && count >= 2 ? Qt::OpenHandCursor : Qt::ArrowCursor);

    // Enabled chat models, plus the one chosen earlier even when it is not.
    PlimoConfigurationItems candidates;
    for (const PlimoConfigurationItem& m : models) {
        // A model whose status, capabilities or key cannot be read is left out, and the rest are
        // still offered.
        try {
            if ((m.status() == QLatin1String("ENABLED") && m.capabilities().contains(QStringLiteral("CHAT"))) ||
                m.modelKey() == draft_->modelKey()) {
                candidates.append(m);
            }
        } catch (const foundation::FormatFailure&) {
        }
    }
    PlimoOptions providers;
    // Keeps providers in the order they are first met and drops repeats.
    auto addProvider = [&](const QString& p) {
        for (const auto& entry : providers) {
            if (entry.first == p) {
                return;
            }
        }
        providers.append({p, p});
    };
    for (const auto& m : candidates) {
        addProvider(m.text("provider"));
    }
    // The draft's own provider stays selectable even when no candidate has it. A new node has an
    // empty provider and adds nothing.
    if (!draft_->provider.isEmpty()) {
        addProvider(draft_->provider);
    }
    PlimoOptions modelOptions;
    for (const auto& m : candidates) {
        if (m.text("provider") != draft_->provider) {
            continue;
        }
        const QString name = m.name();
        const QString id = m.text("model_id");
        // Name "A" with id "b" shows as "A · b"; an empty name, or one equal to the id, shows the
        // id alone.
        modelOptions.append({m.modelKey(), !name.isEmpty() && name != id ? name + QStringLiteral(" · ") + id : id});
    }
    // Local copies for the callbacks below, so that none of them captures this card. A callback
    // that holds the shared draft also keeps it alive.
    const RouteNodeDraftPtr draft = draft_;
    PlimoConfigurationEditor* editor = editor_;
    auto clear = [editor](QString key) { return [editor, key] { editor->clearField(key); }; };
    // The provider and model dropdowns share the ".model" error, since RouteNodeDraft::value()
    // reports a bad pick under that one key.
    syncSelect(provider_, QStringLiteral("厂商"), draft->provider, providers,
               [editorModel, draft](QString p) { editorModel->selectNodeProvider(draft, p); },
               state.errorFor(prefix + QStringLiteral(".model")), clear(prefix + QStringLiteral(".model")), enabled, prefix);
    syncSelect(model_, QStringLiteral("模型"), draft->modelKey(), modelOptions,
               [editor, editorModel, draft, prefix](QString key) {
                   // selectNode() may also change the reasoning switch, so messages about the
                   // earlier model's options are dropped along with the model error.
                   editorModel->selectNode(draft, key);
                   editor->clearField(prefix + QStringLiteral(".reasoning"));
                   editor->clearField(prefix + QStringLiteral(".webSearch"));
                   editor->clearField(prefix + QStringLiteral(".model"));
               },
               state.errorFor(prefix + QStringLiteral(".model")), clear(prefix + QStringLiteral(".model")), enabled, prefix);
    provider_->setObjectName(prefix + QStringLiteral(".provider"));
    model_->setObjectName(prefix + QStringLiteral(".model"));
    // The member pointer lets one helper serve the four text fields. The key is both the end of
    // the object name and the end of the error key, so it has to match what
    // RouteNodeDraft::value() writes.
    auto bindText = [&](AppTextField* field, const QString& label, QString RouteNodeDraft::*member, const QString& key) {
        field->setObjectName(prefix + QLatin1Char('.') + key);
        syncText(
            field, label, (*draft).*member,
            [editor, draft, member, prefix, key](QString text) {
                (*draft).*member = text;
                editor->clearField(prefix + QLatin1Char('.') + key);
            },
            state.errorFor(prefix + QLatin1Char('.') + key), clear(prefix + QLatin1Char('.') + key), enabled);
    };
    bindText(attempts_, QStringLiteral("调用次数"), &RouteNodeDraft::attempts, QStringLiteral("attempts"));
    bindText(temperature_, QStringLiteral("Temperature"), &RouteNodeDraft::temperature, QStringLiteral("temperature"));
    bindText(topP_, QStringLiteral("Top P"), &RouteNodeDraft::topP, QStringLiteral("topP"));
    bindText(maxOutput_, QStringLiteral("输出上限"), &RouteNodeDraft::maxOutput, QStringLiteral("maxOutput"));

    delete_->setObjectName(prefix + QStringLiteral(".delete"));
    // With a single node, or while the form is disabled, the button gets an empty callback;
    // removeNode() refuses to drop the last node as well.
    delete_->setOnPressed(enabled && count > 1 ? std::function<void()>([editor, editorModel, draft] {
        editorModel->removeNode(draft);
        // Removing a node shifts the index of those after it: with node 0 gone, node 1 becomes
        // node 0. Errors are keyed by index, so the old ones would point at the wrong cards.
        editor->clearNodeErrors();
        editor->clearField(QStringLiteral("route"));
    })
                                               : std::function<void()>());
    reasoning_->setObjectName(prefix + QStringLiteral(".reasoning"));
    reasoning_->setValue(draft->reasoning);
    reasoning_->setOnChanged(enabled ? std::function<void(bool)>([editor, draft, prefix](bool on) {
        draft->reasoning = on;
        editor->clearField(prefix + QStringLiteral(".reasoning"));
        editor->sync();
    })
                                     : std::function<void(bool)>());
    const auto reasoningMessage = state.errorFor(prefix + QStringLiteral(".reasoning"));
    reasoningError_->setErrorText(reasoningMessage.value_or(QString()));
    reasoningError_->setVisible(reasoningMessage.has_value());
    webSearch_->setObjectName(prefix + QStringLiteral(".webSearch"));
    webSearch_->setValue(draft->webSearch);
    // The switch displays the draft's value but has no handler even when the form is enabled, so
    // it never writes to the draft. RouteNodeDraft::value() refuses a node with web search on.
    webSearch_->setOnChanged({});
    const auto webMessage = state.errorFor(prefix + QStringLiteral(".webSearch"));
    webSearchError_->setErrorText(webMessage.value_or(QString()));
    webSearchError_->setVisible(webMessage.has_value());
    update();
}

void PlimoRouteNodeCard::paintEvent(QPaintEvent*)
{
    // Painted, not styled: a style sheet per card costs a style pass per card.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plimoCardColor(this));
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

void PlimoRouteNodeCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The 20 pixels are the left and right margins of 10. A width of 720 gives inner 700, so one row
// and five option columns; 380 gives 360 and two columns; 379 gives 359 and one.
void PlimoRouteNodeCard::relayout()
{
    const int inner = width() - 20;
    const bool oneRow = inner >= 700;
    const int columns = inner >= 700 ? 5 : inner >= 360 ? 2 : 1;
    // Widgets move only when the arrangement flips, or on the first call, when the grid is empty;
    // a resize within one arrangement skips this block.
    if (oneRow != oneRow_ || top_->count() == 0) {
        oneRow_ = oneRow;
        while (top_->count() > 0) {
            // takeAt() hands over the layout item, not the widget, so deleting it leaves the
            // control intact to be added again below.
            delete top_->takeAt(0);
        }
        // Stretch and minimum width belong to the grid's columns and survive the removal of the
        // items, so the other arrangement's values have to be reset.
        for (int c = 0; c < 6; ++c) {
            top_->setColumnStretch(c, 0);
            top_->setColumnMinimumWidth(c, 0);
        }
        if (oneRow) {
            // A fixed width sets both minimum and maximum, which is why the narrow branch has to
            // undo both.
            provider_->setFixedWidth(180);
            attempts_->setFixedWidth(112);
            model_->setMinimumWidth(0);
            model_->setMaximumWidth(QWIDGETSIZE_MAX);
            top_->addWidget(handle_, 0, 0, Qt::AlignTop);
            top_->addWidget(provider_, 0, 1);
            top_->addWidget(model_, 0, 2);
            top_->addWidget(attempts_, 0, 3);
            top_->addWidget(delete_, 0, 4, Qt::AlignTop);
            top_->setColumnStretch(2, 1);
        } else {
            provider_->setMinimumWidth(0);
            provider_->setMaximumWidth(QWIDGETSIZE_MAX);
            attempts_->setMinimumWidth(0);
            attempts_->setMaximumWidth(QWIDGETSIZE_MAX);
            top_->addWidget(handle_, 0, 0, Qt::AlignTop);
            top_->addWidget(provider_, 0, 1);
            top_->addWidget(delete_, 0, 2, Qt::AlignTop);
            // In the narrow form, model and attempts take a row each and span the three columns
            // used by handle, provider and delete.
            top_->addWidget(model_, 1, 0, 1, 3);
            top_->addWidget(attempts_, 2, 0, 1, 3);
            top_->setColumnStretch(1, 1);
        }
    }
    // Shares the width left after the 16 pixel gaps: 700 in five columns is (700 - 64) / 5 = 127,
    // and 360 in two is 172. The floor of 0 covers a card narrower than its margins.
    const int each = std::max(0, (inner - (columns - 1) * 16) / columns);
    QList<QWidget*> controls{reasoningBox_, webSearchBox_, temperature_, topP_, maxOutput_};
    if (columns != columns_ || options_->count() == 0) {
        columns_ = columns;
        while (options_->count() > 0) {
            delete options_->takeAt(0);
        }
        for (int i = 0; i < controls.size(); ++i) {
            // With two columns, control 3 lands in row 1, column 1; with five, all of them stay in
            // row 0.
            options_->addWidget(controls[i], i / columns, i % columns, Qt::AlignTop);
        }
    }
    // Done on every call, because the share changes with the width even when the column count does
    // not.
    for (QWidget* control : controls) {
        control->setFixedWidth(each);
    }
}

bool PlimoRouteNodeCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != handle_) {
        return QWidget::eventFilter(watched, event);
    }
    const auto& state = editor_->state_;
    const bool mayDrag = !state.saving && !state.readOnly && editor_->editor_->nodes().size() >= 2;
    // Qt keeps sending mouse events to the widget that took the press, so the release arrives here
    // even when the pointer has left the handle.
    if (event->type() == QEvent::MouseButtonPress && mayDrag) {
        dragFrom_ = index_;
        handle_->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragFrom_) {
        // Empties dragFrom_ as it reads it, so a later release without a new press is not taken
        // for a drop.
        const int from = *std::exchange(dragFrom_, std::nullopt);
        handle_->setCursor(Qt::OpenHandCursor);
        // The drop lands before the first card whose middle lies below the pointer.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const auto& cards = editor_->cardList_;
        // Stands when the pointer is below the middle of the last card. The search relies on
        // cardList_ running from top to bottom.
        int to = static_cast<int>(cards.size()) - 1;
        for (int i = 0; i < cards.size(); ++i) {
            const QRect r(cards[i]->mapToGlobal(QPoint(0, 0)), cards[i]->size());
            if (global.y() < r.center().y()) {
                // Counts the target as if the dragged card were already taken out, as
                // reorderNode() does. Dragging card 0 to just above the middle of card 2 gives 1,
                // between the old cards 1 and 2. Over the upper half of its own card, the result
                // equals from.
                to = i > from ? i - 1 : i;
                break;
            }
        }
        editor_->nodeDragged(from, to);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace projects
