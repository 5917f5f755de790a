/*
 * Draws a dialog that views or edits one model, or creates or edits one route chain, and writes
 * the result through the list view model after an admin password. Input goes straight from the
 * controls into editor_, while flags and error texts live in state_; the row builders register
 * closures in syncers_ that copy both back into the widgets. A change asks for sync(), which
 * queues one syncNow(); that updates the header, message and save button and then the body, whose
 * builder runs the syncers and, for a chain, syncChain(). save() validates first, locks the form,
 * asks for the password, and closes the dialog or keeps it open with a message.
 */
#include "projects/ui/plimo_configuration_editor.h"

#include "projects/ui/plimo_form.h"
#include "projects/ui/plimo_route_node_card.h"
#include "projects/ui/plimo_model_price_section.h"

#include "foundation/core/coroutine_closure.h"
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

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
namespace projects {

using foundation::AppButton;
using foundation::AppDropdownField;
using foundation::AppSwitch;
using foundation::AppTextField;
using foundation::AppTextFieldParams;
using foundation::AppTheme;
using foundation::FieldFailures;

namespace {


// Alpha is written as Qt's 0 to 255 integer, not as a fraction: opaque red becomes
// "rgba(255,0,0,255)".
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Each pair is the stored value followed by the label for it. The list is built on first use and
// shared by reference afterwards, so a caller may keep the reference.
const QList<QPair<QString, QString>>& supportLevels()
{
    static const QList<QPair<QString, QString>> levels{{QStringLiteral("UNSUPPORTED"), QStringLiteral("不支持")},
                                                       {QStringLiteral("OPTIONAL"), QStringLiteral("可选")},
                                                       {QStringLiteral("MUST"), QStringLiteral("必须")}};
    return levels;
}

} // namespace

// Returns the first entry for the key, so a second message under the same key would stay unseen.
// No entry gives nullopt, which the rows take as no error.
std::optional<QString> PlimoConfigurationEditorState::errorFor(const QString& key) const
{
    for (const auto& [k, message] : errors) {
        if (k == key) {
            return message;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- editor

PlimoConfigurationEditor::PlimoConfigurationEditor(PlimoConfigurationViewModel& list,
                                                   std::optional<PlimoConfigurationItem> item,
                                                   PlimoModelPriceModel::Clock now, QWidget* parent)
    : QWidget(parent),
      list_(list),
      listGuard_(&list),
      item_(std::move(item)),
      now_(std::move(now)),
      editor_(new PlimoConfigurationEditorModel(list.repository(), list.kind(), item_,
                                                list.kind() == PlimoConfigurationKind::chains ? &list.cache() : nullptr,
                                                this))
{
    // A model editor must be given an item: the subtitle and the form read item_ without checking
    // it. A chain editor may be given none, which means a new chain.
    setObjectName(QStringLiteral("plimo-configuration-editor"));
    // The next frame of a long chain only adds cards, unless something else asks.
    moreCards_.setSingleShot(true);
    moreCards_.setInterval(0);
    // sync() raises chainSyncAll_, so the old value is put back after it. With the flag at false,
    // the coming pass only adds cards and leaves the shown ones alone; had another caller already
    // raised it, it stays true. A sync() that arrives before the queued pass raises it again.
    connect(&moreCards_, &QTimer::timeout, this, [this] {
        const bool all = chainSyncAll_;
        sync();
        chainSyncAll_ = all;
    });
    setProperty("appDialogOwnSurface", true);
    // Decided once, at construction. Chains are not made read-only here, whatever writable() says.
    state_.readOnly = isModel() && !list.writable();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* title = new QWidget;
    auto* titleLines = new QVBoxLayout(title);
    titleLines->setContentsMargins(0, 0, 0, 0);
    QString heading;
    if (isModel()) {
        heading = state_.readOnly ? QStringLiteral("查看模型") : QStringLiteral("编辑模型");
    } else {
        heading = item_ ? QStringLiteral("编辑降级链") : QStringLiteral("新增降级链");
    }
    auto* headingLabel = new QLabel(heading);
    headingLabel->setObjectName(QStringLiteral("editor-title"));
    headingLabel->setFont(AppTheme::font(20, 600));
    titleLines->addWidget(headingLabel);
    if (isModel()) {
        subtitle_ = new QLabel(item_->text("provider") + QStringLiteral(" · ") + item_->text("model_id"));
        subtitle_->setFont(AppTheme::font(13));
        titleLines->addWidget(subtitle_);
    }
    // The button is hidden by syncNow(), which may still be queued when saving starts, so the
    // press itself checks closable() again.
    header_ = new foundation::AppDialogHeader(title, nullptr, [this] {
        if (closable()) {
            foundation::closeAppDialog(this);
        }
    });
    column->addWidget(header_);

    // buildForm() gets the widget it returned last time as previous, which lets it update the form
    // in place and keep focus and scroll position.
    body_ = foundation::ResourceBody::of<PlimoConfigurationItems>(
        editor_, [this](const PlimoConfigurationItems& models, QWidget* previous) { return buildForm(models, previous); });
    column->addWidget(body_, 1);

    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("editor-message"));
    message_->setWordWrap(true);
    message_->hide();
    column->addWidget(message_);
    // A read-only editor has no footer, so saveButton_ stays null and syncNow() has to test it.
    if (!state_.readOnly) {
        auto* footer = new QHBoxLayout;
        footer->addStretch(1);
        saveButton_ = new foundation::DialogActionButton(QStringLiteral("保存"), {}, QStringLiteral("primary"));
        saveButton_->setObjectName(QStringLiteral("configuration-save"));
        footer->addWidget(saveButton_);
        column->addLayout(footer);
    }
    // The load is started and not awaited. syncNow() is called directly, not through sync(), so
    // the header, message and button are already right when the constructor returns.
    static_cast<void>(editor_->refresh());
    applyLook();
    syncNow();
}

// A palette change can mean a switch between light and dark. The full sync() lets the rows and
// cards take part as well, since it also raises chainSyncAll_.
void PlimoConfigurationEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyLook();
        sync();
    }
}

void PlimoConfigurationEditor::applyLook()
{
    const auto& theme = AppTheme::of(foundation::WorkspaceAppearance::isLight(this));
    const QString error = QStringLiteral("color:%1;").arg(rgba(theme.colors().error));
    // Without a subtitle the error colour is the one style set here, so an equal style sheet means
    // there is nothing to restyle. With a subtitle the work goes on, because its colour is not
    // compared.
    if (error == message_->styleSheet() && subtitle_ == nullptr) {
        return;
    }
    message_->setStyleSheet(error);
    if (subtitle_ != nullptr) {
        subtitle_->setStyleSheet(QStringLiteral("color:%1;").arg(rgba(plimoSecondaryText(this))));
    }
    update();
}

// Fills the whole widget with a rounded rectangle of radius 18. The corners outside the arc are
// left unpainted, so what lies behind shows there.
void PlimoConfigurationEditor::paintEvent(QPaintEvent*)
{
    // Painted, not styled, for the same reason as the form cards.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plimoGroupedBackground(this));
    painter.drawRoundedRect(QRectF(rect()), 18, 18);
}

// Runs while the members and child widgets still exist, so the editor model is disposed before
// anything its closures point to is destroyed.
PlimoConfigurationEditor::~PlimoConfigurationEditor()
{
    editor_->dispose();
}

// The widths, 760 for a model and 1000 for a chain, and the height of 820 are repeated as the
// maximum in showEvent(); change both together.
QSize PlimoConfigurationEditor::sizeHint() const
{
    return QSize(isModel() ? 760 : 1000, 820);
}

// The ancestors are looked up on show because the constructor may have been given no parent. The
// comparison with layer_ skips a layer already being watched when the dialog is shown again.
void PlimoConfigurationEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setMaximumSize(isModel() ? 760 : 1000, 820);
    // The overlay layer closes on Esc; hold it back while a write waits.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (w->inherits("foundation::OverlayLayer") && w != layer_) {
            layer_ = w;
            w->installEventFilter(this);
        }
    }
}

// Returning true keeps the key from reaching the layer at all. When closable() holds, the event
// passes through and the layer handles Esc as usual.
bool PlimoConfigurationEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == layer_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !closable()) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Covers an Esc delivered to this widget or passed up from a child. Accepting it stops it from
// travelling on to the parents, which the base class would allow.
void PlimoConfigurationEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !closable()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Several calls before the event loop runs again lead to one redraw. chainSyncAll_ is raised
// before the pending test, so a call that joins a waiting "add cards" pass still turns it into a
// full one. The queued call is bound to this and is dropped if the widget is destroyed first.
void PlimoConfigurationEditor::sync()
{
    chainSyncAll_ = true;
    if (syncPending_) {
        return;
    }
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the redraw, so a sync() made during syncNow() queues another pass and
            // is not lost.
            syncPending_ = false;
            syncNow();
        },
        Qt::QueuedConnection);
}

void PlimoConfigurationEditor::syncNow()
{
    header_->closeButton()->setVisible(closable());
    message_->setVisible(state_.message.has_value());
    message_->setText(state_.message.value_or(QString()));
    if (saveButton_ != nullptr) {
        // An empty function takes the handler away while a save or a price write runs. The loading
        // look follows submitting, not saving, so it starts once a password has been entered and
        // not while the password dialog is open.
        saveButton_->setOnPressed(state_.busy() || state_.priceBusy ? std::function<void()>()
                                                                    : [this] { static_cast<void>(save()); });
        saveButton_->setLoading(state_.submitting);
    }
    body_->sync();
}

// Called on every edit of a field with an error key. Comparing the sizes avoids a redraw when
// there was no error to remove.
void PlimoConfigurationEditor::clearField(const QString& key)
{
    const auto before = state_.errors.size();
    std::erase_if(state_.errors, [&](const auto& entry) { return entry.first == key; });
    if (state_.errors.size() != before) {
        sync();
    }
}

// Matches by prefix, so errors under keys such as "name" or "route" stay.
void PlimoConfigurationEditor::clearNodeErrors()
{
    const auto before = state_.errors.size();
    std::erase_if(state_.errors, [](const auto& entry) { return entry.first.startsWith(QStringLiteral("node.")); });
    if (state_.errors.size() != before) {
        sync();
    }
}

// Once saving is set, the body to be sent has already been built, so a later move would make the
// shown order differ from the stored one.
void PlimoConfigurationEditor::nodeDragged(int from, int to)
{
    if (state_.saving || state_.readOnly) {
        return;
    }
    editor_->reorderNode(from, to);
    clearNodeErrors();
}

// The first call, with no previous widget, builds the form, and later calls only refresh it. The
// row builders append to syncers_ and nothing empties it, so building must happen once per editor.
QWidget* PlimoConfigurationEditor::buildForm(const PlimoConfigurationItems& models, QWidget* previous)
{
    if (previous == nullptr) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("editor-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        QWidget* form = isModel() ? buildModelForm() : buildChainForm();
        form->setObjectName(QStringLiteral("editor-form"));
        scroll->setWidget(form);
        // Lets the background drawn by paintEvent() show through the scroll area.
        scroll->viewport()->setAutoFillBackground(false);
        previous = scroll;
    }
    // The syncers also run straight after the build, which is how fresh rows get their first
    // values, callbacks and enabled state.
    for (const auto& syncer : syncers_) {
        syncer();
    }
    if (!isModel()) {
        syncChain(models);
    }
    return previous;
}

// Builds a labelled text row whose value, error and enabled state are read anew on each sync. The
// arguments are captured by value because the syncer outlives this call. onChange stores the text
// before the error is cleared, so the redraw that follows reads the new text. Without a key, the
// label serves as object name.
QWidget* PlimoConfigurationEditor::rowField(const QString& label, std::function<QString()> text,
                                            std::function<void(QString)> onChange, std::optional<QString> errorKey,
                                            QString hint, std::optional<QString> key)
{
    auto* field = new AppTextField;
    field->setObjectName(key.value_or(label));
    field->setMinimumWidth(220);
    field->setSizePolicy(QSizePolicy::Expanding, field->sizePolicy().verticalPolicy());
    syncers_.push_back([this, field, text, onChange, errorKey, hint] {
        syncText(
            field, QString(), text(),
            [this, onChange, errorKey](QString t) {
                onChange(t);
                if (errorKey) {
                    clearField(*errorKey);
                }
            },
            errorKey ? state_.errorFor(*errorKey) : std::nullopt,
            [this, errorKey] {
                if (errorKey) {
                    clearField(*errorKey);
                }
            },
            !state_.busy(), hint, true);
    });
    return new PlimoFormRow(label, field);
}

// value points into the editor model and is written in place, so it must live as long as the
// syncer does. Saving therefore needs no step that collects values from the widgets.
QWidget* PlimoConfigurationEditor::rowSelect(const QString& label, QString* value)
{
    auto* field = new AppDropdownField<QString>;
    field->setFixedWidth(160);
    field->setObjectName(label);
    syncers_.push_back([this, field, value] {
        syncSelect(
            field, QString(), *value, supportLevels(),
            [this, value](QString chosen) {
                *value = chosen;
                sync();
            },
            std::nullopt, {}, !state_.busy());
    });
    return new PlimoFormRow(label, field);
}

// Several switches can share one list: each shows whether its own member is in it and adds or
// removes just that member. sync() is called even when no error was cleared, because other rows
// may depend on the list, as the attachment limits do on files.
QWidget* PlimoConfigurationEditor::rowSwitch(const QString& label, QStringList* set, QString member,
                                             std::optional<QString> errorKey)
{
    auto* control = new AppSwitch;
    control->setObjectName(QStringLiteral("switch-") + member);
    control->setAccessibleName(label);
    syncers_.push_back([this, control, set, member, errorKey] {
        control->setValue(set->contains(member));
        control->setOnChanged(state_.busy() ? std::function<void(bool)>()
                                            : [this, set, member, errorKey](bool on) {
                                                  setOrderedMember(*set, member, on);
                                                  if (errorKey) {
                                                      clearField(*errorKey);
                                                  }
                                                  sync();
                                              });
    });
    return new PlimoFormRow(label, control);
}

QWidget* PlimoConfigurationEditor::buildModelForm()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    PlimoConfigurationEditorModel* m = editor_;
    column->addWidget(new PlimoFormSection(
        QStringLiteral("基本信息"),
        {rowField(
             QStringLiteral("模型名称"), [m] { return m->name; }, [m](QString t) { m->name = t; }, QStringLiteral("name"),
             QStringLiteral("请输入"), QStringLiteral("configuration-name")),
         new PlimoFormRow(QStringLiteral("厂商"), new PlimoFormValue(item_->text("provider"))),
         new PlimoFormRow(QStringLiteral("模型 ID"), new PlimoFormValue(item_->text("model_id")))}));
    // The three switches share the error key "capabilities", so turning any of them on or off
    // clears the message, which is shown once on the section and not on a row.
    capabilitySection_ = new PlimoFormSection(
        QStringLiteral("调用能力"),
        {rowSwitch(QStringLiteral("聊天"), &m->capabilities, QStringLiteral("CHAT"), QStringLiteral("capabilities")),
         rowSwitch(QStringLiteral("图片生成"), &m->capabilities, QStringLiteral("IMAGE_GENERATION"),
                   QStringLiteral("capabilities")),
         rowSwitch(QStringLiteral("视频生成"), &m->capabilities, QStringLiteral("VIDEO_GENERATION"),
                   QStringLiteral("capabilities")),
         rowSelect(QStringLiteral("深度思考"), &m->reasoning), rowSelect(QStringLiteral("联网搜索"), &m->webSearch)});
    capabilitySection_->setFootnote(QStringLiteral("请根据厂商官方文档填写。"));
    capabilitySection_->errorLine()->setObjectName(QStringLiteral("capabilities-error"));
    PlimoFormSection* capabilities = capabilitySection_;
    syncers_.push_back([this, capabilities] { capabilities->setErrorText(state_.errorFor(QStringLiteral("capabilities"))); });
    column->addWidget(capabilitySection_);

    QList<QWidget*> fileRows{
        rowSwitch(QStringLiteral("文档"), &m->files, QStringLiteral("DOCUMENT"), std::nullopt),
        rowSwitch(QStringLiteral("图片"), &m->files, QStringLiteral("IMAGE"), std::nullopt),
        rowSwitch(QStringLiteral("视频"), &m->files, QStringLiteral("VIDEO"), std::nullopt),
        rowSwitch(QStringLiteral("音频"), &m->files, QStringLiteral("AUDIO"), std::nullopt),
    };
    limitRows_ = {
        rowField(QStringLiteral("数量上限"), [m] { return m->count; }, [m](QString t) { m->count = t; },
                 QStringLiteral("count"), QStringLiteral("未配置"), QStringLiteral("configuration-count")),
        rowField(QStringLiteral("单文件字节上限"), [m] { return m->bytes; }, [m](QString t) { m->bytes = t; },
                 QStringLiteral("bytes"), QStringLiteral("未配置"), QStringLiteral("configuration-bytes")),
        rowField(QStringLiteral("全部文件字节上限"), [m] { return m->allBytes; }, [m](QString t) { m->allBytes = t; },
                 QStringLiteral("allBytes"), QStringLiteral("未配置"), QStringLiteral("configuration-all-bytes")),
    };
    auto* attachment = new PlimoFormSection(QStringLiteral("附件"), fileRows + limitRows_);
    attachment->setFootnote(QStringLiteral("文本默认支持。限制留空表示未知或未配置，大小单位为字节。"));
    syncers_.push_back([this, attachment, fileRows, m] {
        const bool withFiles = !m->files.isEmpty();
        // Rebuilding the rows only when the set of limit rows changes keeps the dividers right.
        const bool shown = !limitRows_.isEmpty() && !limitRows_.front()->isHidden();
        // The limit rows appear while at least one file type is on. With files empty, the section
        // has four rows; turning on "IMAGE" makes withFiles true while shown is false, and it gets
        // all seven. The property forces setRows() on the first run, when the hidden state says
        // nothing yet. isHidden() is used since isVisible() would also be false while the dialog
        // itself is not shown.
        if (withFiles != shown || attachment->property("plimoRowsSet").isNull()) {
            attachment->setProperty("plimoRowsSet", true);
            attachment->setRows(withFiles ? fileRows + limitRows_ : fileRows);
        }
    });
    column->addWidget(attachment);

    // Both callbacks hold QPointers, because a price write can end after the list or this editor
    // is gone. A coroutine lambda keeps its captures in the closure object, not in the coroutine
    // frame, so the closure must outlive the suspension. priceBusy blocks save() and closing until
    // the write reports its end.
    price_ = new PlimoModelPriceSection(
        list_.repository(), *item_, !state_.readOnly,
        // coroutine-closure: kept alive by keepClosure
        foundation::keepClosure([list = listGuard_]() -> QCoro::Task<void> {
            if (list) {
                co_await list->refresh();
            }
        }),
        [self = QPointer<PlimoConfigurationEditor>(this)](bool busy) {
            if (self) {
                self->state_.priceBusy = busy;
                self->sync();
            }
        },
        now_);
    column->addWidget(price_);
    column->addStretch(1);
    return form;
}

QWidget* PlimoConfigurationEditor::buildChainForm()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    PlimoConfigurationEditorModel* m = editor_;
    column->addWidget(new PlimoFormSection(
        QStringLiteral("基本信息"),
        {rowField(
            QStringLiteral("降级链名称"), [m] { return m->name; }, [m](QString t) { m->name = t; },
            QStringLiteral("name"), QStringLiteral("请输入"), QStringLiteral("configuration-name"))}));
    // Left empty here and filled by syncChain(). It has to be nested in the form's layout, because
    // syncChain() takes parentWidget() of it as the parent for the cards.
    nodeColumn_ = new QVBoxLayout;
    nodeColumn_->setSpacing(12);
    column->addLayout(nodeColumn_);
    routeError_ = new foundation::InputErrorText;
    routeError_->setObjectName(QStringLiteral("route-error"));
    routeError_->hide();
    column->addWidget(routeError_);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    addNode_ = new foundation::ActionButton(QStringLiteral("添加节点"), {});
    addNode_->setObjectName(QStringLiteral("route-add-node"));
    footer->addWidget(addNode_);
    column->addLayout(footer);
    column->addStretch(1);
    return form;
}

// Matches the cards to the drafts by draft pointer, so a card follows its draft through a reorder.
// Missing cards are made within a time budget, cards without a draft are dropped, and the column
// is rearranged only if the list of cards changed.
void PlimoConfigurationEditor::syncChain(const PlimoConfigurationItems& models)
{
    const auto& drafts = editor_->nodes();
    const bool syncAll = chainSyncAll_ || models != chainModels_;
    // Lowered as soon as it is read, so a sync() asked for during the rest of this pass counts for
    // the next one.
    chainSyncAll_ = false;
    chainModels_ = models;
    QHash<RouteNodeDraft*, PlimoRouteNodeCard*> kept;
    QSet<PlimoRouteNodeCard*> fresh;
    QList<PlimoRouteNodeCard*> ordered;
    // A long chain opens as many cards per frame as fit a part of it, so the
    // first frame comes at once and the rest in a few more. A new card is
    // filled in before it is shown: filled in while shown, every field it
    // sets would lay the card out again.
    QElapsedTimer clock;
    clock.start();
    const qint64 budgetMs = cardList_.isEmpty() ? kFirstCardsMs : kMoreCardsMs;
    bool more = false;
    QList<int> indexes;
    for (int i = 0; i < drafts.size(); ++i) {
        const RouteNodeDraftPtr& draft = drafts[i];
        // take() removes the match from cards_, so what is left after the loop are the cards whose
        // draft is gone.
        PlimoRouteNodeCard* card = cards_.take(draft.get());
        if (card == nullptr) {
            // The first missing card is made whatever the time, so each pass makes progress. If a
            // card took 3 ms, eight drafts would open as 1 card under the 2 ms budget, then 3, 3
            // and 1 under the 8 ms budget. Once more is set, further missing cards wait, but
            // existing ones later in the list are still kept.
            if (more || (!fresh.isEmpty() && clock.elapsed() >= budgetMs)) {
                more = true;
                continue;
            }
            // Made in its place: a card moved into the dialog would be styled again.
            card = new PlimoRouteNodeCard(this, draft, nodeColumn_->parentWidget());
            card->sync(i, models);
            fresh.insert(card);
        }
        kept.insert(draft.get(), card);
        ordered.append(card);
        // A skipped draft leaves a gap, so position and draft index can differ: with the second of
        // three drafts waiting, ordered has two cards and indexes holds 0 and 2.
        indexes.append(i);
    }
    if (more) {
        // After this frame is painted; the next one only adds cards, unless something else asks.
        // A timer rather than a posted call, which would run before the paint.
        moreCards_.start();
    }
    // hide() takes the card off the screen at once, while deleteLater() keeps the object alive
    // until the event loop is reached, in case one of its own handlers is still running.
    for (PlimoRouteNodeCard* gone : std::as_const(cards_)) {
        gone->hide();
        gone->deleteLater();
    }
    cards_ = kept;
    if (ordered != cardList_) {
        // Cards added after those shown go below them; any other change lays the column out anew.
        const bool appended = ordered.size() > cardList_.size() &&
                              std::equal(cardList_.begin(), cardList_.end(), ordered.begin());
        // With A and B shown, A, B, C gives from = 2 and only C is placed; B, A gives from = 0.
        // Then both are taken out before either is added back, which yields the new order.
        // Removing a fresh card that is not in the layout yet does nothing.
        const qsizetype from = appended ? cardList_.size() : 0;
        for (qsizetype i = from; i < ordered.size(); ++i) {
            nodeColumn_->removeWidget(ordered[i]);
        }
        // Showing a widget lays out every shown layout above it at once: the
        // form is laid out once for all the cards instead of once per card.
        QLayout* form = nodeColumn_->parentWidget()->layout();
        form->setEnabled(false);
        for (qsizetype i = from; i < ordered.size(); ++i) {
            nodeColumn_->addWidget(ordered[i]);
            ordered[i]->show();
        }
        form->setEnabled(true);
        // A disabled layout ignores requests to lay out, so the single pass is asked for here once
        // it is enabled again.
        form->activate();
        cardList_ = ordered;
    }
    for (int i = 0; i < ordered.size(); ++i) {
        // Fresh cards were filled in when they were made and are skipped. The others get their
        // draft index, not their place among the shown cards.
        if (syncAll && !fresh.contains(ordered[i])) {
            ordered[i]->sync(indexes[i], models);
        }
    }
    const auto route = state_.errorFor(QStringLiteral("route"));
    routeError_->setErrorText(route.value_or(QString()));
    routeError_->setVisible(route.has_value());
    // Counts the drafts, not the cards, since a long chain may still be opening. At kMaxNodes the
    // button gets an empty handler.
    const bool mayAdd = !state_.saving && !state_.readOnly && drafts.size() < PlimoConfigurationEditorModel::kMaxNodes;
    addNode_->setOnPressed(mayAdd ? std::function<void()>([this] {
        editor_->addNode();
        clearField(QStringLiteral("route"));
    })
                                  : std::function<void()>());
}

// The button's handler is replaced in a later sync, so a second press can still get here; saving
// is set without delay and turns it away.
QCoro::Task<void> PlimoConfigurationEditor::save()
{
    if (state_.saving || state_.readOnly || state_.priceBusy) {
        co_return;
    }
    Json body;
    // Validation comes before the password prompt. Failures tied to fields go to their rows
    // through state_.errors; any other exception becomes the one message below the form.
    try {
        body = editor_->validate();
    } catch (const FieldFailures& failures) {
        state_.errors = failures.fields();
        state_.message.reset();
        sync();
        co_return;
    } catch (...) {
        state_.message = foundation::failureMessage(std::current_exception());
        sync();
        co_return;
    }
    // body is a finished copy of the input, so the form is locked from here on to keep what is
    // shown equal to what is sent.
    state_.saving = true;
    state_.message.reset();
    state_.errors.clear();
    sync();
    // The dialog can be destroyed during either co_await. After each one self is tested before a
    // member is touched.
    QPointer<PlimoConfigurationEditor> self(this);
    try {
        const auto answer = co_await foundation::showAdminPasswordDialog(this);
        if (!self) {
            co_return;
        }
        QString password = answer.value_or(QString());
        // A cancelled prompt and an empty password are treated alike: nothing is sent, and the
        // form is unlocked with its input intact. The same happens if the list went away
        // meanwhile.
        if (password.isEmpty() || !listGuard_ || listGuard_->disposed()) {
            state_.saving = false;
            state_.submitting = false;
            sync();
            co_return;
        }
        state_.submitting = true;
        sync();
        // A local QPointer lives in the coroutine frame and turns null if the list is destroyed
        // during the write, so it is tested again before error() is read.
        QPointer<PlimoConfigurationViewModel> list = listGuard_;
        const bool stored = item_ ? co_await list->edit(body, password, *item_)
                                  : co_await list->createChain(body, password);
        password.fill(QLatin1Char('0'));
        if (!self) {
            co_return;
        }
        state_.saving = false;
        state_.submitting = false;
        // On success the toast comes first, while this widget is still in place to anchor it. The
        // dialog is then closed directly, without asking closable().
        if (stored) {
            foundation::AppToast::success(this, QStringLiteral("配置已保存"));
            foundation::closeAppDialog(this, true);
            co_return;
        }
        // A refusal keeps the dialog with the user's input and says why; the
        // list behind it has reloaded and toasts the failure too.
        state_.message = list && list->error() ? *list->error() : QStringLiteral("保存失败");
        sync();
    } catch (...) {
        // The flags must be lowered on failure too, or closable() would stay false and the form
        // locked. The exception is then passed on to whoever awaits the task.
        if (self) {
            state_.saving = false;
            state_.submitting = false;
            sync();
        }
        throw;
    }
}

} // namespace projects
