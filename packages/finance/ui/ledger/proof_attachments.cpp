/*
 * Shows a flow's proof files by kind, with upload and removal, and a field for its related parent
 * flows. FinanceFlowEditor holds the state: both widgets read it in sync, and presses only call
 * the editor, so a change shows once sync runs again. ProofAttachments::sync first builds a
 * ProofPreviewMap, then matches tiles to files by key, so a file that stays keeps its widget; the
 * tiles point into that map. ParentNumbersField handles its chips in the same way. Callbacks hold
 * the editor through QPointer and, once it is gone, do nothing, return an empty list or throw
 * ApiFailure.
 */
#include "finance/ui/ledger/proof_attachments.h"

#include "finance/ui/common/file_remove_button.h"
#include "finance/ui/ledger/flow_autocomplete.h"
#include "finance/ui/ledger/ledger_form.h"
#include "finance/ui/ledger/proof_preview_tile.h"
#include "finance/view_models/ledger/finance_flow_editor.h"
#include "foundation/core/api_failure.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/layout/live_children.h"
#include "foundation/ui/theme/kit_glyphs.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/theme/line_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace finance {

namespace {

// Turns a kind into its position in FinanceProofKind::all(), which is also its index in rows_ and
// in the names below. Kinds are compared by value, so a copy works as well; a kind outside the
// list throws.
int kindIndex(const FinanceProofKind& kind)
{
    for (int k = 0; k < 3; ++k) {
        if (*FinanceProofKind::all()[k] == kind) {
            return k;
        }
    }
    throw std::invalid_argument("unknown proof kind");
}

// Neither an id to fetch by nor bytes in memory: there is no content to preview, so such a file
// stays out of the preview map and its tile asks for it to be chosen again.
bool needsRepick(const FinanceProofFile& file) { return !file.id && !file.bytes; }

foundation::FilePreviewItem previewItem(QPointer<FinanceFlowEditor> editor, const FinanceProofFile& file,
                                        const ProofPosition& position, bool previewable)
{
    foundation::FilePreviewItem item;
    item.title = position.label();
    item.downloadStem = position.stem();
    // Nothing is loaded until the viewer asks. The closure holds its own copy of the file and may
    // outlive the editor. It is no coroutine itself, so the failure is thrown at the call and not
    // when the task is awaited.
    item.load = [editor, file]() -> QCoro::Task<foundation::PickedFile> {
        if (!editor) {
            throw foundation::ApiFailure(QStringLiteral("凭证预览已关闭"));
        }
        return editor->proofOriginal(file);
    };
    // Otherwise item.image stays unset, and the item offers only its original file through load.
    if (previewable) {
        item.image = proofPreviewRenderer([editor, file](int page, bool thumbnail, bool refresh) {
            if (!editor) {
                throw foundation::ApiFailure(QStringLiteral("凭证预览已关闭"));
            }
            return editor->proofPreview(file, page, thumbnail, refresh);
        });
    }
    return item;
}

} // namespace

QString proofKindName(const FinanceProofKind& kind)
{
    // The order has to match FinanceProofKind::all(). These names go into object names and tile
    // keys, so changing one changes what finds the widgets.
    static const std::array<QString, 3> names{QStringLiteral("payment"), QStringLiteral("invoice"),
                                              QStringLiteral("reimbursement")};
    return names[kindIndex(kind)];
}

int ProofPreviewMap::indexOf(const FinanceProofFile& file) const
{
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const FinanceProofFile& held = entries[i].file;
        // A file with an id matches by id alone, even if its other details differ. One without an
        // id matches only an entry that also has none and is equal as a whole, so a local file is
        // not taken for a stored one.
        if (file.id ? held.id == file.id : (!held.id && held == file)) {
            return i;
        }
    }
    return -1;
}

// entries and items grow together, so an index from indexOf is valid in both. Files follow the
// order of the kinds and, within a kind, the editor's order.
ProofPreviewMap ProofPreviewMap::build(FinanceFlowEditor& editor)
{
    ProofPreviewMap map;
    for (const FinanceProofKind* kind : FinanceProofKind::all()) {
        int number = 0;
        for (const FinanceProofFile& file : editor.files(*kind)) {
            // Counted before the skip below, so the numbers agree with those
            // ProofAttachments::sync gives its tiles. If the second of three files has to be
            // chosen again, the map holds numbers 1 and 3.
            const ProofPosition position{kind->label, ++number};
            // A file listed under two kinds gets one entry, made at its first place; the tiles of
            // both places then find that same index.
            if (needsRepick(file) || map.indexOf(file) >= 0) {
                continue;
            }
            // A file with an id counts as previewable whatever its type, while a file held only
            // locally has to be an image.
            const bool previewable = file.id.has_value() || file.isImage();
            map.entries.push_back({file, previewable});
            map.items.push_back(previewItem(&editor, file, position, previewable));
        }
    }
    return map;
}

// ---- ProofTile ----

ProofTile::ProofTile(Params params, QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
    auto* badge = new FileRemoveButton(badgeSide, 14, this);
    // Its box leaves room for the grown disc, so it sits flush in the corner.
    badge->move(side - badge->width(), 0);
    // Reads params_ at the moment of the press, so sync can swap the remove action without
    // connecting the badge again.
    badge->setOnPressed([this] {
        if (params_.onRemove) {
            params_.onRemove();
        }
    });
    badge_ = badge;
    sync(std::move(params));
}

QString ProofTile::keyOf(const FinanceProofKind& kind, const FinanceProofFile& file)
{
    // A file without an id falls back on its local key, or on nothing if it has none. An invoice
    // with id 42 becomes "finance-invoice-42"; the kind is part of the key, so the same file under
    // two kinds has two keys.
    const QString id = file.id ? file.id->value() : file.localKey.value_or(QString());
    return QStringLiteral("finance-") + proofKindName(kind) + u'-' + id;
}

// Gives the full label, not the shortened text on the caption, and nothing while a preview covers
// the tile, since caption_ is null then.
QString ProofTile::faceLabel() const { return caption_ ? faceLabel_ : QString(); }

void ProofTile::sync(Params params)
{
    params_ = std::move(params);
    setObjectName(keyOf(*params_.kind, params_.file));
    // An empty onRemove is how the owner says that the file cannot be removed.
    badge_->setVisible(static_cast<bool>(params_.onRemove));
    badge_->setAccessibleName(params_.existing ? QStringLiteral("删除") + params_.position.label()
                                               : QStringLiteral("移除 ") + params_.file.label);
    badge_->setObjectName(objectName() + QStringLiteral("-remove"));
    syncFace();
    // syncFace may have just made a new face, and a new child lies on top of its siblings; without
    // this it would cover the badge.
    badge_->raise();
}

void ProofTile::syncFace()
{
    // -1 covers both a missing map and a file left out of it; either way the tile shows the icon
    // face.
    const int index = params_.previews ? params_.previews->indexOf(params_.file) : -1;
    const bool withPreview = index >= 0 && params_.previews->entries[index].previewable;
    // The face keeps to the lower left and leaves a strip of inset px at the top and right, where
    // the badge reaches over its corner.
    const QRect content(0, inset, side - inset, side - inset);
    if (withPreview) {
        ProofPreviewTile::Options options;
        options.label = params_.position.label();
        options.stem = params_.position.stem();
        options.title = params_.title;
        // The preview gets the whole list and its own place in it, not just this one file.
        options.items = params_.previews->items;
        options.index = index;
        options.save = params_.save;
        options.compact = true;
        // A tile has one face at a time. The two labels are children of iconFace_ and die with it,
        // so their pointers are cleared here as well.
        if (iconFace_) {
            delete iconFace_;
            iconFace_ = nullptr;
            icon_ = nullptr;
            caption_ = nullptr;
        }
        if (preview_) {
            preview_->setOptions(std::move(options));
        } else {
            preview_ = new ProofPreviewTile(std::move(options), this);
            preview_->setFixedSize(content.size());
            preview_->move(content.topLeft());
            preview_->show();
        }
        // The icon face may have left its tip on the tile.
        setToolTip(QString());
        return;
    }
    if (preview_) {
        delete preview_;
        preview_ = nullptr;
    }
    if (!iconFace_) {
        iconFace_ = new QWidget(this);
        iconFace_->setObjectName(QStringLiteral("finance-proof-file"));
        iconFace_->setGeometry(content);
        auto* layout = new QVBoxLayout(iconFace_);
        layout->setContentsMargins(4, 6, 4, 4);
        layout->setSpacing(4);
        icon_ = new QLabel(iconFace_);
        icon_->setAlignment(Qt::AlignCenter);
        caption_ = new QLabel(iconFace_);
        caption_->setAlignment(Qt::AlignCenter);
        QFont font = caption_->font();
        font.setPixelSize(11);
        caption_->setFont(font);
        layout->addWidget(icon_);
        layout->addWidget(caption_);
        iconFace_->show();
    }
    const foundation::KitColors colors = foundation::kitColors(this);
    iconFace_->setAutoFillBackground(false);
    // The rule names the object, so the border and background do not spread to the labels inside.
    // It is set on every sync because the colours follow the theme.
    iconFace_->setStyleSheet(QStringLiteral("#finance-proof-file{background:%1;border:1px solid %2;border-radius:8px;}")
                                 .arg(colors.surface.name(QColor::HexArgb), colors.outline.name(QColor::HexArgb)));
    iconFace_->setAttribute(Qt::WA_StyledBackground, true);
    const bool repick = needsRepick(params_.file);
    const QIcon icon = repick ? foundation::attachmentIcon() : foundation::documentIcon();
    QPixmap pixmap = icon.pixmap(20, 20);
    {
        // SourceIn keeps the icon's shape and replaces its colour: amber when the file has to be
        // chosen again, muted otherwise. The braces end the painter before the pixmap is handed to
        // the label.
        QPainter tint(&pixmap);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), repick ? QColor(0xFFE6A23C) : colors.mutedText);
    }
    icon_->setPixmap(pixmap);
    const QString label = repick ? QStringLiteral("需重选") : params_.file.label;
    faceLabel_ = label;
    // The 8 px are the layout's left and right margins of 4 px each. The whole text remains
    // available in the tip and through faceLabel.
    caption_->setText(QFontMetrics(caption_->font()).elidedText(label, Qt::ElideRight, content.width() - 8));
    caption_->setStyleSheet(QStringLiteral("color:%1;").arg(colors.mutedText.name(QColor::HexArgb)));
    const QString tip = repick ? params_.file.label + QStringLiteral("（需重新选择）") : params_.file.label;
    setToolTip(tip);
    iconFace_->setToolTip(tip);
    iconFace_->setAccessibleName(tip);
}

// ---- ProofAttachments ----

ProofAttachments::ProofAttachments(FinanceFlowEditor& editor, std::function<QString()> title,
                                   foundation::SaveAppFile save, QWidget* parent)
    : QWidget(parent), editor_(&editor), title_(std::move(title)), save_(std::move(save))
{
    setObjectName(QStringLiteral("finance-proofs"));
    const foundation::KitColors colors = foundation::kitColors(this);
    panel_ = colors.surface;
    divider_ = colors.outline;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    // One row for each kind, in the order of all(), so that rows_[k] and all()[k] belong together
    // throughout the class.
    for (int k = 0; k < 3; ++k) {
        const FinanceProofKind& kind = *FinanceProofKind::all()[k];
        Row& row = rows_[k];
        if (k > 0) {
            row.divider = new QWidget(this);
            row.divider->setFixedHeight(1);
            row.divider->setAttribute(Qt::WA_StyledBackground, true);
            layout->addWidget(row.divider);
        }
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        auto* caption = new QLabel(kind.label, this);
        caption->setFixedWidth(72);
        caption->setObjectName(QStringLiteral("finance-proof-kind"));
        caption->setStyleSheet(QStringLiteral("color:%1;").arg(colors.mutedText.name(QColor::HexArgb)));
        line->addWidget(caption, 0, Qt::AlignTop | Qt::AlignLeft);
        caption->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        row.caption = caption;
        row.runBox = new QWidget(this);
        row.run = new foundation::FlowLayout(row.runBox, 8, 8);
        row.run->setContentsMargins(0, 0, 0, 0);
        line->addWidget(row.runBox, 1);
        layout->addLayout(line);
        // The button lives in the same box as the tiles, so it can stand behind the last one and
        // wrap with them.
        row.upload = new foundation::ActionButton(
            QStringLiteral("上传"), uploadAction(k),
            foundation::ActionButton::Options{QStringLiteral("default"), false, false, foundation::uploadIcon()},
            row.runBox);
        row.upload->setObjectName(QStringLiteral("finance-") + proofKindName(kind) + QStringLiteral("-upload"));
        row.upload->setToolTip(QStringLiteral("上传") + kind.label);
    }
    hint_ = new QLabel(QStringLiteral("可混合上传 JPG、PNG、PDF 和 OFD"), this);
    hint_->setObjectName(QStringLiteral("finance-proof-hint"));
    QFont small = hint_->font();
    small.setPixelSize(12);
    hint_->setFont(small);
    hint_->setStyleSheet(QStringLiteral("color:%1;").arg(colors.mutedText.name(QColor::HexArgb)));
    layout->addWidget(hint_);
    error_ = new foundation::InputErrorText(QString(), this);
    error_->setObjectName(QStringLiteral("finance-error-proofs"));
    error_->hide();
    layout->addWidget(error_);
    // The dividers have no colour until this call. sync comes last because it uses the rows, hint_
    // and error_ made above.
    setColors(panel_, divider_);
    sync(std::nullopt);
}

void ProofAttachments::setColors(const QColor& panel, const QColor& divider)
{
    panel_ = panel;
    divider_ = divider;
    for (Row& row : rows_) {
        if (row.divider) {
            row.divider->setStyleSheet(QStringLiteral("background:%1;").arg(divider.name(QColor::HexArgb)));
        }
    }
    update();
}

void ProofAttachments::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(panel_);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

std::function<void()> ProofAttachments::uploadAction(int k)
{
    // An empty function, not this one, is what disables the button; sync switches between the two.
    // The editor is checked again at the press, as it may have gone since the last sync.
    return [this, k] {
        if (editor_) {
            foundation::startDetachedWithToast(editor_->uploadProof(*FinanceProofKind::all()[k]), this);
        }
    };
}

QList<ProofTile*> ProofAttachments::tiles(const FinanceProofKind& kind) const
{
    QList<ProofTile*> list;
    for (const auto& tile : rows_[kindIndex(kind)].tiles) {
        if (tile) {
            list.append(tile);
        }
    }
    return list;
}

foundation::ActionButton* ProofAttachments::uploadButton(const FinanceProofKind& kind) const
{
    return rows_[kindIndex(kind)].upload;
}

void ProofAttachments::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A theme switch repaints the panel and restyles its captions in the new
    // look; the palette walk reaches the children after this, so the restyle
    // waits a turn.
    if (event->type() == QEvent::PaletteChange && !syncing_) {
        // syncing_ keeps out the palette changes that sync itself may set off by setting style
        // sheets; without it one sync could schedule the next without end. The last error is
        // passed again, so a theme switch does not wipe it.
        QTimer::singleShot(0, this, [this] { sync(shownError_); });
    }
}

void ProofAttachments::sync(const std::optional<QString>& error)
{
    if (!editor_) {
        return;
    }
    shownError_ = error;
    syncing_ = true;
    // Resets the flag however sync ends, an exception included; left set, it would stop the panel
    // from following later theme switches.
    const auto done = qScopeGuard([this] { syncing_ = false; });
    FinanceFlowEditor& editor = *editor_;
    // Must come before the tiles are synced: each gets a pointer to this member and looks its file
    // up there. The pointer stays good because the member is refilled in place.
    previews_ = ProofPreviewMap::build(editor);
    const bool existing = editor.original().has_value();
    const bool canRemove = editor.canRemoveProof();
    const bool blocked = editor.busy() || editor.uploading();
    QPointer<FinanceFlowEditor> guard = editor_;
    for (int k = 0; k < 3; ++k) {
        const FinanceProofKind& kind = *FinanceProofKind::all()[k];
        Row& row = rows_[k];
        // The present tiles by key. Those that match a file are taken out below, so what is left
        // at the end belongs to files that are gone.
        QHash<QString, ProofTile*> old;
        for (const auto& tile : row.tiles) {
            if (tile) {
                old.insert(tile->objectName(), tile);
            }
        }
        QList<QPointer<ProofTile>> next;
        int number = 0;
        for (const FinanceProofFile& file : editor.files(kind)) {
            ProofTile::Params params;
            params.file = file;
            params.kind = &kind;
            params.position = {kind.label, ++number};
            params.title = title_;
            params.previews = &previews_;
            params.save = save_;
            params.existing = existing;
            if (canRemove) {
                // kind is captured by reference and refers to the object behind
                // FinanceProofKind::all(), not to a local of this loop, so that list must outlive
                // the tiles. The file is copied, as the editor's list changes when one is removed.
                params.onRemove = [guard, &kind, file] {
                    if (guard) {
                        guard->removeFile(kind, file);
                    }
                };
            }
            const QString key = ProofTile::keyOf(kind, file);
            // take also removes the entry, so a tile is used once; a second file with the same key
            // gets a tile of its own.
            ProofTile* tile = old.take(key);
            if (tile) {
                tile->sync(std::move(params));
            } else {
                tile = new ProofTile(std::move(params), row.runBox);
            }
            next.append(tile);
        }
        for (ProofTile* gone : std::as_const(old)) {
            // Hidden at once but deleted later, because this sync may have been started by the
            // tile's own remove badge, whose handler is then still running.
            gone->hide();
            gone->deleteLater();
        }
        // takeAt gives up the layout item only; deleting it leaves the tile or button alive. The
        // run is emptied and refilled so that its order follows the editor's files, with the
        // upload button last.
        while (QLayoutItem* item = row.run->takeAt(0)) {
            delete item;
        }
        for (const auto& tile : next) {
            tile->show();
            row.run->addWidget(tile);
        }
        row.upload->show();
        row.run->addWidget(row.upload);
        row.run->invalidate();
        // Places the tiles now instead of at the next layout pass, so a sync does not show them at
        // their old positions for a moment.
        row.run->activate();
        row.tiles = next;
        // The caption stands beside the first line of the run, whatever its height.
        row.caption->setFixedHeight(next.isEmpty() ? row.upload->sizeHint().height() : ProofTile::side);
        // Only the row whose kind is being uploaded says so, although the buttons of all rows are
        // blocked meanwhile.
        const bool mine = editor.uploadingKind() && *editor.uploadingKind() == kind;
        row.upload->setText(mine ? QStringLiteral("处理中") : QStringLiteral("上传"));
        // One upload at a time for the whole sheet.
        row.upload->setOnPressed(blocked ? std::function<void()>() : uploadAction(k));
    }
    const SheetColors colors = SheetColors::of(this);
    // Compared first, so the style sheets are only set again when the look has changed. This also
    // means that colours given through setColors last until the next sync if they differ from the
    // sheet's own.
    if (colors.panel != panel_ || colors.divider != divider_) {
        setColors(colors.panel, colors.divider);
    }
    const QString muted = QStringLiteral("color:%1;").arg(foundation::kitColors(this).mutedText.name(QColor::HexArgb));
    foundation::forEachLiveChild<QLabel>(
        this, [&](QLabel* caption) { caption->setStyleSheet(muted); }, QStringLiteral("finance-proof-kind"));
    hint_->setStyleSheet(muted);
    // The hint on file types appears only when the editor has an original flow, not for a new
    // entry.
    hint_->setVisible(existing);
    error_->setVisible(error.has_value());
    error_->setErrorText(error.value_or(QString()));
}

// ---- ParentNumbersField ----

ParentNumbersField::ParentNumbersField(QString label, foundation::TextController* controller,
                                       FinanceFlowEditor& editor, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), controller_(controller), editor_(&editor)
{
    setObjectName(QStringLiteral("finance-parent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    foundation::AppTextFieldParams params;
    params.decoration.labelText = label_;
    params.decoration.hintText = hintText;
    params.decoration.filled = false;
    params.decoration.border = false;
    params.decoration.contentPadding = QMargins(10, 1, 12, 5);
    params.textInputAction = foundation::TextInputAction::Done;
    _sheetTheme(foundation::AppTheme::forWidget(this)).applyTo(params);
    // Enter on typed text adds it as a parent without an id; choosing a suggestion goes through
    // onSelected below and brings the id along.
    params.onFieldSubmitted = [this](const QString&) { submitTyped(); };
    const QPointer<FinanceFlowEditor> guard(&editor);
    FlowAutocomplete<FinanceRelatedFlowOption>::Params search;
    search.keyPrefix = QStringLiteral("finance-parent");
    search.controller = controller;
    // The search goes through a static function with a guarded pointer, so a task still running
    // does not depend on this widget.
    search.search = [guard](QString text) { return relatedOptions(guard, std::move(text)); };
    search.onSelected = [this](const FinanceRelatedFlowOption& option) {
        if (editor_) {
            // The chip's label is the option's key, or its title if the key is empty. The id goes
            // with it, so the parent refers to one definite flow.
            editor_->addParent(option.key.isEmpty() ? option.title : option.key, option.id);
        }
        if (controller_) {
            controller_->clear();
        }
    };
    search.describe = [](const FinanceRelatedFlowOption& option) {
        const QString title = (option.income ? QStringLiteral("收入") : QStringLiteral("支出")) + QStringLiteral(" ¥") +
                              option.amount.yuan() + QStringLiteral(" · ") + option.title;
        const QString detail = QStringLiteral("ID ") + option.id.value() + QStringLiteral(" · ") +
                               (option.key.isEmpty() ? QStringLiteral("无渠道交易号") : option.key);
        return FlowOptionDescription{detail, option.id, title};
    };
    search.manualEntry = true;
    // Makes the field with the params prepared above, which are copied into the closure. Its
    // object name is the label text, as it is for LedgerField.
    search.fieldBuilder = [this, params](QWidget* parent) {
        auto* field = new foundation::AppTextField(params, parent);
        field->setObjectName(label_);
        field->labelLine()->setContentsMargins(12, 6, 12, 0);
        return field;
    };
    autocomplete_ = new FlowAutocomplete<FinanceRelatedFlowOption>(std::move(search), this);
    field_ = autocomplete_->field();
    // Backspace in an empty field has to be seen before the line edit handles it; see eventFilter.
    field_->lineEdit()->installEventFilter(this);
    layout->addWidget(autocomplete_);
    chipBox_ = new QWidget(this);
    chipRun_ = new foundation::FlowLayout(chipBox_, 6, 6);
    chipRun_->setContentsMargins(12, 0, 12, 8);
    layout->addWidget(chipBox_);
    sync();
}

// Both arguments are taken by value and so live in the coroutine's frame, even after the calling
// lambda has returned. Without an editor the result is an empty list and not an error.
QCoro::Task<QList<FinanceRelatedFlowOption>> ParentNumbersField::relatedOptions(QPointer<FinanceFlowEditor> editor,
                                                                               QString text)
{
    if (!editor) {
        co_return {};
    }
    co_return co_await editor->relatedFlowOptions(std::move(text));
}

QString ParentNumbersField::chipText(const FinanceRelatedParent& parent)
{
    if (!parent.id) {
        return parent.label;
    }
    const QString id = QStringLiteral("ID ") + parent.id->value();
    // A parent labelled A1 with id 42 reads "A1 · ID 42", and with an empty label just "ID 42"; a
    // typed one without an id shows its label alone.
    return parent.label.isEmpty() ? id : parent.label + QStringLiteral(" · ") + id;
}

QString ParentNumbersField::chipKey(const FinanceRelatedParent& parent)
{
    // Ids and typed labels have separate prefixes, so a parent with id 42 and one typed as "42"
    // keep two chips.
    return parent.id ? QStringLiteral("finance-parent-id-") + parent.id->value()
                     : QStringLiteral("finance-parent-tag-") + parent.label;
}

QList<QWidget*> ParentNumbersField::chips() const
{
    // Read from the run and not from chips_, which is a hash: the list comes in the order shown.
    QList<QWidget*> list;
    for (int i = 0; i < chipRun_->count(); ++i) {
        if (QWidget* chip = chipRun_->itemAt(i)->widget()) {
            list.append(chip);
        }
    }
    return list;
}

void ParentNumbersField::submitTyped()
{
    if (!editor_ || !controller_) {
        return;
    }
    // Typed text has no id, so its chip shows the label alone. Afterwards controller and field are
    // both emptied and the focus goes back, ready for the next number.
    editor_->addParent(field_->text());
    controller_->clear();
    field_->setText(QString());
    field_->input()->setFocus();
}

void ParentNumbersField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor is still at work and field_ is not made
    // yet. The sync waits a turn, as in ProofAttachments.
    if (event->type() == QEvent::PaletteChange && field_ != nullptr) {
        QTimer::singleShot(0, this, [this] { sync(); });
    }
}

bool ParentNumbersField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Held down, Backspace removes one chip only.
        if (key->key() == Qt::Key_Backspace && !key->isAutoRepeat() && field_->text().isEmpty() && editor_ &&
            !editor_->parents().isEmpty()) {
            // With no text left to delete, Backspace takes away the last parent. Returning true
            // keeps the key from the line edit; in all other cases the event goes on as usual.
            editor_->removeParent(editor_->parents().last());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ParentNumbersField::sync()
{
    if (!editor_) {
        return;
    }
    const bool busy = editor_->busy();
    // Starts from the field's present params, so the submit handler and the decoration set up
    // earlier survive the change.
    auto params = field_->params();
    const bool enabled = !busy;
    // The sheet's text theme follows the appearance the field is shown in.
    const SheetTheme theme = _sheetTheme(foundation::AppTheme::forWidget(this));
    // setParams is called only if the enabled state or the theme's label colour has changed, or
    // the label is empty. themeColor_ remembers which look was applied last.
    if (params.enabled != enabled || params.decoration.labelText.isEmpty() || theme.labelColor != themeColor_) {
        params.enabled = enabled;
        theme.applyTo(params);
        themeColor_ = theme.labelColor;
        field_->setParams(params);
    }
    const foundation::KitColors colors = foundation::kitColors(this);
    QHash<QString, QPointer<QWidget>> next;
    while (QLayoutItem* item = chipRun_->takeAt(0)) {
        delete item;
    }
    const QPointer<FinanceFlowEditor> guard = editor_;
    for (const FinanceRelatedParent& parent : editor_->parents()) {
        const QString key = chipKey(parent);
        // A chip already made for this key is used again, so syncing does not replace widgets that
        // are still valid. value() gives null for a new key and also for a chip that has been
        // destroyed.
        QWidget* chip = chips_.value(key);
        if (!chip) {
            chip = new QWidget(chipBox_);
            chip->setObjectName(key);
            chip->setAttribute(Qt::WA_StyledBackground, true);
            chip->setStyleSheet(QStringLiteral("QWidget#%1{background:%2;border:1px solid %3;border-radius:13px;}")
                                    .arg(key, colors.surfaceHighest.name(QColor::HexArgb),
                                         colors.outline.name(QColor::HexArgb)));
            auto* row = new QHBoxLayout(chip);
            row->setContentsMargins(10, 2, 4, 2);
            row->setSpacing(2);
            auto* text = new QLabel(chipText(parent), chip);
            text->setObjectName(QStringLiteral("finance-parent-text"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(text);
            auto* remove = foundation::AppButton::iconButton(foundation::kitGlyphIcon(foundation::KitGlyph::Close, 12), QStringLiteral("删除"), chip);
            remove->setObjectName(QStringLiteral("finance-parent-remove"));
            remove->setToolTip(QStringLiteral("删除"));
            remove->setAccessibleName(QStringLiteral("删除"));
            remove->setFixedSize(20, 20);
            remove->setButtonIconSize(12);
            row->addWidget(remove);
        }
        // Found by name because it may belong to a chip from an earlier sync. Its action is set
        // each time: busy may have changed, and an empty function disables the button while the
        // editor is busy.
        auto* remove = chip->findChild<foundation::AppButton*>(QStringLiteral("finance-parent-remove"));
        remove->setOnPressed(busy ? std::function<void()>() : std::function<void()>([guard, parent] {
            if (guard) {
                guard->removeParent(parent);
            }
        }));
        next.insert(key, chip);
        chipRun_->addWidget(chip);
        chip->show();
    }
    for (auto it = chips_.begin(); it != chips_.end(); ++it) {
        // chips_ still holds the previous round here. A chip without a parent is hidden at once
        // and deleted later, since its own remove button may have led to this sync.
        if (it.value() && !next.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
        }
    }
    chips_ = next;
    // Without parents the box is hidden, so its 8-px lower margin takes no room under the field.
    chipBox_->setVisible(!next.isEmpty());
}

} // namespace finance
