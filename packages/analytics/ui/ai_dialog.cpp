/*
 * Builds the dialog for one user's AI avatars: a selector on top, a row of previews, and a table
 * of tasks with records and rerun actions. The view model holds the data, and its changed signal
 * runs AiDialog::sync, which rebuilds the selector or the detail area only when its identity
 * string differs and otherwise updates the existing widgets. The first show refreshes the model,
 * and the full avatar list is loaded when the user first opens the selector. Work that waits runs
 * in coroutines, which hold QPointers because widgets can be destroyed during a wait.
 * showPlimoUserAi owns the model and disposes of it once the dialog has closed.
 */
#include "analytics/ui/ai_dialog.h"

#include "analytics/ui/ai_parts.h"
#include "analytics/ui/records_dialog.h"
#include "analytics/ui/user_visuals.h"
#include "analytics/view_models/ai_texts.h"

#include "foundation/core/detached_task.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/media/file_preview.h"
#include "foundation/ui/media/network_image_loader.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace analytics {

namespace {

using AvatarField = foundation::AppDropdownField<DomainId>;

// A missing name and an empty one get the same placeholder text.
QString avatarName(const PlimoAiAvatar& avatar)
{
    return avatar.avatarName && !avatar.avatarName->isEmpty() ? *avatar.avatarName : QStringLiteral("未命名头像");
}

// The key becomes the object name. For the closed field, syncSelector and placeSelectedMarks use
// that name to find the label again, so it must match what they look up.
QLabel* avatarTime(const std::optional<Instant>& instant, const QString& key)
{
    auto* label = new QLabel(analysisTime(instant));
    label->setObjectName(key);
    QFont font(QStringLiteral("Menlo"));
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
    font.setPixelSize(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

foundation::UserAvatar* avatarPicture(const PlimoAiAvatar& avatar, const QString& key)
{
    auto* picture = new foundation::UserAvatar;
    picture->setObjectName(key);
    picture->setAvatar(avatar.avatarUrl, avatar.thumbnailUrl, 32, 2.5, userAssetPath(QStringLiteral("avatar-default")));
    return picture;
}

// A picture tile of the previews; a click opens the full picture.
class PreviewImage : public QWidget {
public:
    // The layers share grid cell 0,0 and stack in the order they are added: picture, missing icon,
    // overlay. The thumbnail is used only while building; a click loads url_.
    PreviewImage(const QString& caption, std::optional<QString> url, std::optional<QString> thumbnail,
                 std::optional<QString> overlay, QWidget* parent = nullptr)
        : QWidget(parent), caption_(caption), url_(std::move(url)), overlay_(std::move(overlay))
    {
        setFixedSize(150, 150);
        setToolTip(caption);
        setAccessibleName(caption);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        auto* missing = new QLabel;
        missing->setObjectName(QStringLiteral("ai-missing-preview"));
        missing->setAlignment(Qt::AlignCenter);
        missing->setPixmap(aiMissingPictureIcon(QColor(0x90, 0x93, 0x99), 45).pixmap(45, 45));
        // Without a main address the tile stays a plain icon, even if a thumbnail was given: no
        // overlay, no hand cursor and no reaction to clicks.
        if (!hasPicture()) {
            grid->addWidget(missing, 0, 0);
            return;
        }
        missing->hide();
        auto* picture = new foundation::RetryingNetworkImage;
        picture->setObjectName(QStringLiteral("ai-preview-picture"));
        picture->setFit(foundation::ImageFit::Cover);
        const bool thumb = thumbnail && !thumbnail->isEmpty();
        // With a thumbnail, that is the first source and the full address goes along as the
        // second. Without one, the full address is the only source.
        picture->setSource(thumb ? *thumbnail : *url_, thumb ? url_ : std::nullopt);
        grid->addWidget(picture, 0, 0);
        grid->addWidget(missing, 0, 0);
        // The icon lies above the picture, so it has to be hidden again when an image appears
        // after an earlier error.
        connect(picture, &foundation::RetryingNetworkImage::errorShown, missing, [missing] { missing->show(); });
        connect(picture, &foundation::RetryingNetworkImage::imageShown, missing, [missing] { missing->hide(); });
        if (overlay_) {
            auto* mark = new QLabel;
            mark->setObjectName(QStringLiteral("ai-preview-overlay"));
            mark->setPixmap(QPixmap(*overlay_).scaled(150, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // The mark covers the whole tile, so it lets the mouse through to what lies beneath.
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            grid->addWidget(mark, 0, 0);
        }
        setCursor(Qt::PointingHandCursor);
    }
    // Guards each use of *url_ in the constructor and in the click handler; an empty address
    // counts as none.
    bool hasPicture() const { return url_ && !url_->isEmpty(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && hasPicture()) {
            foundation::startDetachedWithToast(showFull(this, caption_, *url_, overlay_), this);
        }
    }

private:
    // Static, with its strings taken by value: the coroutine goes on after the click handler has
    // returned and the tile may be gone by then, so it must not read the tile's members. It opens
    // the dialog first, fills in the picture once it is loaded, and ends when the dialog closes.
    static QCoro::Task<void> showFull(QWidget* context, QString caption, QString url, std::optional<QString> overlay)
    {
        // Becomes null when the dialog is destroyed, which tells the code after the load whether
        // there is still a place for the picture. The builder sets it through a reference into
        // this coroutine's frame.
        QPointer<QWidget> area;
        auto builder = [caption, &area]() -> QWidget* {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("ai-preview-full"));
            box->setFixedWidth(800);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(12);
            column->addWidget(new foundation::AppDialogHeader(foundation::AppDialogHeader::titleText(caption), nullptr,
                                                              [box] { foundation::closeAppDialog(box); }));
            auto* square = new QWidget;
            square->setFixedSize(768, 768);
            new QGridLayout(square);
            square->layout()->setContentsMargins(0, 0, 0, 0);
            column->addWidget(square);
            area = square;
            return box;
        };
        auto shown = foundation::showAppDialogAny(context, builder);
        try {
            const QImage image = co_await foundation::defaultImageLoader().load(QUrl(url));
            if (area) {
                auto* view = new foundation::PreviewPictureView(image);
                view->setObjectName(QStringLiteral("ai-preview-zoom"));
                view->setZoomLimit(6);
                static_cast<QGridLayout*>(area->layout())->addWidget(view, 0, 0);
                // Added after the view in the same cell, so the mark is drawn on top; being
                // transparent for the mouse, it leaves dragging and zooming events to the view.
                if (overlay) {
                    auto* mark = new QLabel;
                    mark->setPixmap(QPixmap(*overlay).scaled(768, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
                    static_cast<QGridLayout*>(area->layout())->addWidget(mark, 0, 0);
                }
            }
        } catch (const std::exception&) {
            // A failed load leaves the dialog open with a message. If the user closed it
            // meanwhile, the failure is dropped silently.
            if (area) {
                foundation::AppToast::error(area, QStringLiteral("图片加载失败"));
            }
        }
        // Reached after a loaded picture and after a failed one, so the dialog's task is awaited
        // in both cases.
        co_await std::move(shown);
    }

    QString caption_;
    std::optional<QString> url_;
    std::optional<QString> overlay_;
};

} // namespace

AvatarPreviews::AvatarPreviews(const PlimoAiAvatarDetail& detail, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ai-avatar-previews"));
    // Returns the first image of the kind, or null. The pointer leads into detail.images, so it is
    // used only within this constructor.
    auto find = [&](const char* kind) -> const PlimoAiImage* {
        for (const auto& image : detail.images) {
            if (image.kind == QLatin1String(kind)) {
                return &image;
            }
        }
        return nullptr;
    };
    const PlimoAiImage* original = find("ORIGINAL");
    // The uploaded portrait stands in for a missing original picture.
    std::optional<QString> originalUrl = original != nullptr && original->url ? original->url : detail.avatar.avatarUrl;
    // With no ORIGINAL entry the thumbnail stays empty and the tiles load the avatar's own address
    // directly.
    std::optional<QString> originalThumb = original != nullptr ? original->thumbnailUrl : std::nullopt;
    struct Tile {
        QString caption;
        std::optional<QString> url;
        std::optional<QString> thumbnail;
        std::optional<QString> overlay;
    };
    const PlimoAiImage* four = find("FOUR_SYMBOLS_MARKED");
    const PlimoAiImage* nine = find("NINE_PALACES_MARKED");
    // The two marked pictures come from the detail's images, while the two effect tiles draw a
    // packaged overlay on the original. A kind that is absent still gets its tile, which then
    // shows the missing icon. The position here gives the object name, from ai-avatar-preview-0 to
    // ai-avatar-preview-4.
    const std::vector<Tile> tiles{
        {QStringLiteral("原头像"), originalUrl, originalThumb, std::nullopt},
        {QStringLiteral("四象标记图"), four ? four->url : std::nullopt, four ? four->thumbnailUrl : std::nullopt, std::nullopt},
        {QStringLiteral("九宫标记图"), nine ? nine->url : std::nullopt, nine ? nine->thumbnailUrl : std::nullopt, std::nullopt},
        {QStringLiteral("四象效果图"), originalUrl, originalThumb, QStringLiteral(":/images/ai_overlay-four-symbols.png")},
        {QStringLiteral("九宫效果图"), originalUrl, originalThumb, QStringLiteral(":/images/ai_overlay-nine-palaces.png")},
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto& t = tiles[i];
        auto* tile = new PreviewImage(t.caption, t.url, t.thumbnail, t.overlay);
        tile->setObjectName(QStringLiteral("ai-avatar-preview-%1").arg(i));
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(tile);
        auto* caption = new QLabel(t.caption);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(foundation::AppTheme::font(12));
        column->addWidget(caption);
        row->addLayout(column);
        // Stretches go only between tiles, four for five tiles, so the first and last sit flush
        // with the row's ends.
        if (i + 1 < tiles.size()) {
            row->addStretch();
        }
    }
}

// The model is not owned here; showPlimoUserAi deletes it. The selector slot, the scroll area and
// the height animator must all exist before the closing sync(), which uses each of them.
AiDialog::AiDialog(PlimoUserAiViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("ai-details-dialog"));
    setFixedWidth(900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* title = foundation::AppDialogHeader::titleText(QStringLiteral("AI详情"));
    title->setFont(foundation::AppTheme::font(20, 600));
    layout->addWidget(new foundation::AppDialogHeader(title, nullptr, [this] { foundation::closeAppDialog(this); }));
    selectorSlot_ = new QVBoxLayout;
    selectorSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(selectorSlot_);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("ai-details-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setMinimumHeight(480);
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);
    // The lambda holds its own QPointer, so once the model is gone it reports no error instead of
    // reading a dead object.
    new foundation::ErrorToastListener(this, model, [m = QPointer(model)]() -> std::optional<QString> {
        return m ? m->error() : std::nullopt;
    });
    heights_ = new DialogHeightAnimator(this);
    connect(model, &PlimoUserAiViewModel::changed, this, &AiDialog::sync);
    sync();
}

QString AiDialog::selectorKey() const
{
    return selectorIdentity_;
}

// A hint may be asked for while heights_ isn't set yet; the natural size is the answer then.
QSize AiDialog::sizeHint() const
{
    const QSize natural = QWidget::sizeHint();
    return heights_ != nullptr ? heights_->hintFor(natural) : natural;
}

void AiDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The margin depends on the window's width, which is looked up here and not in the
    // constructor: 700 gives 24, 699 gives 16.
    const int margin = window() != nullptr && window()->width() >= 700 ? 24 : 16;
    layout()->setContentsMargins(margin, margin, margin, margin);
    // A widget can be shown more than once, so the flag keeps this to one refresh in the dialog's
    // life. It is set before the call, so that a second show during the refresh doesn't start
    // another.
    if (!refreshed_ && model_) {
        refreshed_ = true;
        foundation::startDetachedWithToast(model_->refresh(), this);
    }
}

// Runs on each change of the model. The height animator is told last, when the selector and the
// detail area both have their new content.
void AiDialog::sync()
{
    if (!model_) {
        return;
    }
    syncSelector();
    syncDetail();
    heights_->contentChanged();
}

// Keeps the selector in step with the model in two stages. The widget is replaced only when its
// identity changes; the field's parameters and the selected avatar's marks are then refreshed on
// every call.
void AiDialog::syncSelector()
{
    PlimoUserAiViewModel& m = *model_;
    QString identity;
    // Avatars win over busy and error, so a reload keeps the field on screen instead of going back
    // to the skeleton. With the selected id 7 and a selection count of 2 the identity is
    // ai-avatar-selector-7-2, and a change in either builds a new field. With no avatars, no work
    // and no error it stays empty and no selector is shown.
    if (!m.avatars().empty()) {
        identity = QStringLiteral("ai-avatar-selector-") + (m.selectedAvatarId() ? m.selectedAvatarId()->value() : QString()) +
                   QStringLiteral("-") + QString::number(m.selectionCount());
    } else if (m.busy() || m.error()) {
        identity = QStringLiteral("ai-details-selector-skeleton");
    }
    if (identity != selectorIdentity_) {
        // Deleting the widget also takes it out of the layout and deletes the picture and time
        // placed inside its box. The pointer is cleared because an empty identity creates no
        // successor.
        delete selector_;
        selector_ = nullptr;
        selectorIdentity_ = identity;
        if (identity == QLatin1String("ai-details-selector-skeleton")) {
            selector_ = new AiSkeletonBlock(1, 36);
        } else if (!identity.isEmpty()) {
            auto* field = new AvatarField;
            // The filter sees presses and keys before the box does, which lets eventFilter hold
            // back the menu until the history is loaded.
            field->box()->installEventFilter(this);
            selector_ = field;
        }
        if (selector_ != nullptr) {
            selector_->setObjectName(identity);
            selectorSlot_->addWidget(selector_);
        }
    }
    // Null for the skeleton and for no selector at all; neither has parameters to update.
    auto* field = dynamic_cast<AvatarField*>(selector_);
    if (field == nullptr) {
        return;
    }
    AvatarField::Params params;
    params.value = m.selectedAvatarId();
    for (const auto& avatar : m.avatars()) {
        const QString id = avatar.id.value();
        // The row builder is kept in the entry and can run later, so it captures a copy and not a
        // reference to the loop's avatar.
        const PlimoAiAvatar shown = avatar;
        params.entries.append(foundation::AppDropdownEntry<DomainId>(
            avatar.id, avatarName(avatar), QIcon(), std::nullopt, [shown, id](QWidget* parent) -> QWidget* {
                auto* row = new QWidget(parent);
                row->setObjectName(QStringLiteral("ai-avatar-option-") + id);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 26, 0);
                line->setSpacing(0);
                auto* slot = new QWidget;
                slot->setFixedWidth(40);
                auto* slotLayout = new QHBoxLayout(slot);
                slotLayout->setContentsMargins(0, 0, 0, 0);
                slotLayout->addWidget(avatarPicture(shown, QStringLiteral("ai-avatar-option-image-") + id));
                line->addWidget(slot);
                auto* name = new QLabel(avatarName(shown));
                // The missing content is otherwise marked by the row's colour alone, so the
                // accessible name says it in words.
                name->setAccessibleName(shown.hasMissingAiContent ? avatarName(shown) + QStringLiteral("，AI 分析有异常")
                                                                  : avatarName(shown));
                line->addWidget(name, 1);
                line->addSpacing(12);
                line->addWidget(avatarTime(shown.createdAt, QStringLiteral("ai-avatar-option-time-") + id));
                return row;
            }));
        if (avatar.hasMissingAiContent) {
            // fromRgba keeps the alpha part, here 0x1A of 0xFF, which makes the colour a tint of
            // about a tenth.
            params.itemColors.append({avatar.id, QColor::fromRgba(0x1AFF6161)});
        }
    }
    // Choices are taken while the list loads, and otherwise only when nothing else runs.
    const bool accepts = m.loadingHistory() || (!m.loadingDetail() && !m.submittingTaskId());
    if (accepts) {
        QPointer<PlimoUserAiViewModel> model(model_);
        // The parameters can be older than the model's state when the user picks, so busy() is
        // asked again at that moment and a choice made during other work is dropped. Clearing the
        // value also does nothing.
        params.onSelected = [model](std::optional<DomainId> chosen) {
            if (model && chosen && !model->busy()) {
                foundation::startDetached(model->selectAvatar(*chosen), model.data());
            }
        };
    }
    params.textStyle.font = foundation::AppTheme::font(13);
    params.iconSize = 18;
    params.decoration.border = false;
    params.decoration.fillColor = foundation::WorkspaceAppearance::isLight(this) ? QColor(0xF2, 0xF3, 0xF5) : QColor(0x3A, 0x3A, 0x3C);
    params.decoration.minHeight = 36;
    // The left padding clears the picture, which placeSelectedMarks puts at 10 with a width of 32,
    // so it ends at 42 and the text starts at 50. The right padding makes room for the time.
    params.decoration.contentPadding = QMargins(50, 0, 170, 0);
    field->setParams(params);

    // The selected avatar's picture in front and its time at the end of the closed field.
    QWidget* box = field->box();
    // The marks live inside the box and not in members, so a freshly built field has none and an
    // old one returns the pair made earlier.
    auto* picture = box->findChild<foundation::UserAvatar*>(QStringLiteral("ai-avatar-selected-image"));
    auto* time = box->findChild<QLabel*>(QStringLiteral("ai-avatar-selected-time"));
    const PlimoAiAvatar* selected = nullptr;
    for (const auto& avatar : m.avatars()) {
        if (m.selectedAvatarId() == avatar.id) {
            selected = &avatar;
        }
    }
    // No listed avatar has the selected id, so marks left from an earlier selection must go.
    // Deleting a null pointer does nothing.
    if (selected == nullptr) {
        delete picture;
        delete time;
        return;
    }
    // The picture and the time are created and deleted as a pair, so testing one is enough. Both
    // let the mouse through to the box, whose filter handles the click, and both need show()
    // because a child added to a visible parent starts hidden.
    if (picture == nullptr) {
        picture = avatarPicture(*selected, QStringLiteral("ai-avatar-selected-image"));
        picture->setParent(box);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        time = avatarTime(selected->createdAt, QStringLiteral("ai-avatar-selected-time"));
        time->setParent(box);
        time->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->show();
        time->show();
    }
    picture->setAvatar(selected->avatarUrl, selected->thumbnailUrl, 32, 2.5, userAssetPath(QStringLiteral("avatar-default")));
    time->setText(analysisTime(selected->createdAt));
    placeSelectedMarks(box);
}

// The marks are in no layout, so this has to run after they are updated and on each resize of the
// box. In a box 800 wide and 36 high the picture lands at y = 2, and the time starts at x = 628
// and ends 40 before the right edge.
void AiDialog::placeSelectedMarks(QWidget* box)
{
    if (auto* picture = box->findChild<foundation::UserAvatar*>(QStringLiteral("ai-avatar-selected-image"))) {
        picture->setGeometry(10, (box->height() - 32) / 2, 32, 32);
    }
    if (auto* time = box->findChild<QLabel*>(QStringLiteral("ai-avatar-selected-time"))) {
        time->setGeometry(box->width() - 40 - 132, 0, 132, box->height());
    }
}

// Does two jobs for the selector's box: it moves the marks on a resize, and it holds back the
// opening of the menu until the model is in history mode. From then on the field handles its own
// events.
bool AiDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = dynamic_cast<AvatarField*>(selector_);
    if (field != nullptr && watched == field->box() && event->type() == QEvent::Resize) {
        placeSelectedMarks(field->box());
    }
    if (field == nullptr || watched != field->box() || !model_ || model_->historyMode()) {
        return QWidget::eventFilter(watched, event);
    }
    // Other events and keys go on to the field, so Tab, for example, still moves the focus.
    bool opens = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        opens = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4 ||
                key == Qt::Key_Down || key == Qt::Key_Up;
    }
    if (!opens || !field->isFieldEnabled()) {
        return QWidget::eventFilter(watched, event);
    }
    // The first opening reads every avatar before the list shows.
    if (!opening_) {
        foundation::startDetachedWithToast(openSelector(), this);
    }
    // The event is swallowed even while a load is already running; otherwise a second click would
    // open the menu with an incomplete list.
    return true;
}

QCoro::Task<void> AiDialog::openSelector()
{
    if (!model_ || model_->busy()) {
        co_return;
    }
    // Set before the first wait, so that further clicks during the load don't start a second one.
    opening_ = true;
    QPointer<AiDialog> self(this);
    co_await model_->loadHistory();
    co_await QCoro::sleepFor(std::chrono::milliseconds(16));  // the next frame
    // The dialog may have been destroyed during either wait, so no member may be touched before
    // this check.
    if (!self) {
        co_return;
    }
    opening_ = false;
    // Looked up only now, because the load can change the model and sync() may have replaced the
    // selector meanwhile.
    auto* field = dynamic_cast<AvatarField*>(selector_);
    auto* layer = foundation::OverlayLayer::containing(this);
    // The menu opens only if the history is really there, the model is idle and no other layer
    // covers the dialog. If history mode wasn't reached, the menu stays closed and the next press
    // starts another load.
    if (field != nullptr && model_ && !model_->disposed() && model_->historyMode() && !model_->busy() &&
        (layer == nullptr || layer->isTop())) {
        field->openMenu();
    }
}

// Rebuilds the previews and the table only when the avatar or one of its picture addresses
// changes. When only tasks change, the pictures and the scroll position stay, and syncTasks
// updates the table alone.
void AiDialog::syncDetail()
{
    PlimoUserAiViewModel& m = *model_;
    QString identity;
    // An existing detail wins over busy and error, so a reload leaves the content visible and the
    // skeleton appears only when there is none.
    if (const auto& detail = m.detail()) {
        identity = QStringLiteral("detail-") + detail->avatar.id.value();
        for (const auto& image : detail->images) {
            identity += QStringLiteral("|") + image.kind + image.url.value_or(QString()) + image.thumbnailUrl.value_or(QString());
        }
        identity += detail->avatar.avatarUrl.value_or(QString());
    } else if (m.busy() || m.error()) {
        identity = QStringLiteral("skeleton");
    }
    if (identity != detailIdentity_) {
        detailIdentity_ = identity;
        // The old table belongs to the box that setWidget deletes further down, so the pointer is
        // cleared first and stays null while the skeleton is shown.
        tasks_ = nullptr;
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(22);
        if (identity == QLatin1String("skeleton")) {
            box->setObjectName(QStringLiteral("ai-details-loading-skeleton"));
            box->setAccessibleName(QStringLiteral("正在加载头像任务"));
            auto* blocks = new QHBoxLayout;
            blocks->setSpacing(16);
            // Five blocks of 150 match the number and size of the preview tiles, so the content
            // takes their place without a jump in width.
            for (int i = 0; i < 5; ++i) {
                auto* block = new AiSkeletonBlock(1, 150);
                block->setFixedWidth(150);
                block->setObjectName(QStringLiteral("ai-details-preview-skeleton-%1").arg(i));
                blocks->addWidget(block);
            }
            column->addLayout(blocks);
            auto* rows = new QWidget;
            rows->setObjectName(QStringLiteral("ai-details-task-skeleton"));
            auto* rowColumn = new QVBoxLayout(rows);
            rowColumn->setContentsMargins(0, 0, 0, 0);
            rowColumn->setSpacing(14);
            for (int i = 0; i < 5; ++i) {
                rowColumn->addWidget(new AiSkeletonBlock(1, 36));
            }
            column->addWidget(rows);
        } else if (!identity.isEmpty()) {
            // The previews get their own scroll area, which lets a row that is too wide move
            // sideways without moving the table. Its fixed height has to hold the 150 tile, the
            // gap of 6 and the caption.
            auto* previews = new QScrollArea;
            previews->setFrameShape(QFrame::NoFrame);
            previews->setWidgetResizable(true);
            previews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            previews->setFixedHeight(190);
            previews->viewport()->setAutoFillBackground(false);
            // The detail can be dereferenced here: an identity that is neither empty nor
            // "skeleton" comes only from the branch that found one.
            previews->setWidget(new AvatarPreviews(*m.detail()));
            previews->widget()->setAutoFillBackground(false);
            column->addWidget(previews);
            tasks_ = new foundation::ManagementTable;
            tasks_->setObjectName(QStringLiteral("ai-avatar-task-table"));
            column->addWidget(tasks_);
        }
        column->addStretch();
        detailBox_ = box;
        scroll_->setWidget(box);
        // This has to follow setWidget, because QScrollArea turns the property on for the widget
        // it takes over.
        box->setAutoFillBackground(false);  // the dialog's surface shows through
    }
    syncTasks();
}

// Asked once when the table is built, to decide whether cells react, and again on the click, when
// the model may have become busy. The test for a selected avatar is what lets openRecords
// dereference the id.
bool AiDialog::mayOpenRecords() const
{
    return model_ && model_->canRead() && !model_->busy() && model_->selectedAvatarId();
}

// Hands the table a complete new set of parameters on each sync. It does nothing while the
// skeleton is shown, since there is no table then.
void AiDialog::syncTasks()
{
    if (tasks_ == nullptr || !model_ || !model_->detail()) {
        return;
    }
    // A copy, which the row key and cell builder capture in turn, so cells built later don't
    // depend on a detail the model may have replaced.
    const std::vector<PlimoAiTask> tasks = model_->detail()->tasks;
    foundation::ManagementTableParams table;
    table.headers = {QStringLiteral("任务"),   QStringLiteral("模型"),     QStringLiteral("输入"), QStringLiteral("输出"),
                     QStringLiteral("总成本"), QStringLiteral("任务耗时"), QStringLiteral("操作")};
    auto weighted = [](double flex, double min) {
        foundation::TableColumn c = foundation::TableColumn::growing(min);
        c.flex = flex;
        return c;
    };
    // The fixed columns take 500 and the two growing ones at least 268, together 768, which fits
    // in the 852 that margins of 24 leave of the 900.
    table.columns = {weighted(2, 146), weighted(1, 122), foundation::TableColumn::fixed(88),
                     foundation::TableColumn::fixed(88), foundation::TableColumn::fixed(88), foundation::TableColumn::fixed(80),
                     foundation::TableColumn::fixed(156)};
    table.rowCount = static_cast<int>(tasks.size());
    table.autoRowHeight = true;
    table.shrinkWrap = true;
    table.rowHeight = 50;
    table.headerHeight = 36;
    table.cellPadding = QMargins(10, 6, 10, 6);
    table.alignment = Qt::AlignCenter;
    // The action column needs the narrower side padding: its buttons take at least 78 + 6 + 54 =
    // 138, and 156 less 8 leaves 148, while the usual 10 on each side would leave 136.
    table.columnPadding.insert(6, QMargins(4, 6, 4, 6));
    table.rowKey = [tasks](int row) { return tasks[static_cast<std::size_t>(row)].id.value(); };
    QPointer<AiDialog> self(this);
    const bool records = mayOpenRecords();
    const bool canEdit = model_->canEdit();
    const auto submitting = model_->submittingTaskId();
    // Worked out once per sync for each row, in the order of tasks, so that the cell builder can
    // index it by row without asking the model.
    std::vector<bool> rerunnable;
    for (const auto& task : tasks) {
        rerunnable.push_back(model_->canRerunTask(task));
    }
    table.cellBuilder = [tasks, self, records, canEdit, submitting, rerunnable](int row, int column, QWidget*) -> QWidget* {
        const PlimoAiTask& t = tasks[static_cast<std::size_t>(row)];
        const QString id = t.id.value();
        const bool executing = t.isExecuting();
        // Makes the click handler for one task. The handler outlives this call, so it holds its
        // own copy of the task and checks that the dialog still exists.
        auto opener = [self, t](bool history, bool output) -> std::function<void()> {
            return [self, t, history, output] {
                if (self) {
                    self->openRecords(t, history, output);
                }
            };
        };
        switch (column) {
        case 0: return aiTextCell(t.taskName, t.taskCode, Qt::AlignLeft | Qt::AlignVCenter);
        case 1: {
            if (t.models.empty()) {
                return aiTextCell(QStringLiteral("尚无调用"), std::nullopt, Qt::AlignLeft | Qt::AlignVCenter);
            }
            auto* box = new QWidget;
            auto* list = new QVBoxLayout(box);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(4);
            for (const auto& m : t.models) {
                list->addWidget(aiTextCell(m.modelId, m.provider, Qt::AlignLeft | Qt::AlignVCenter));
            }
            return box;
        }
        case 2:
        case 3: {
            // Input and output share one branch. An executing task shows a dash, and without
            // access to the records the cell gets an empty function instead of a handler.
            const bool output = column == 3;
            QWidget* cell = executing ? aiTextCell(QStringLiteral("—"))
                                      : new PlimoAiTokenCell(output ? t.outputMissing : t.inputMissing,
                                                             output ? t.outputTokens : t.inputTokens,
                                                             output ? t.outputCostCent : t.inputCostCent,
                                                             records ? opener(false, output) : std::function<void()>());
            cell->setObjectName((output ? QStringLiteral("ai-task-output-") : QStringLiteral("ai-task-input-")) + id);
            return cell;
        }
        case 4:
            if (executing) {
                return aiTextCell(QStringLiteral("—"));
            }
            // The second line appears only if calls lack a price: a count of 3 gives "3 次未计价", a
            // count of 0 gives none.
            return aiTextCell(aiCost(t.costCent), t.unpricedCalls >= 1
                                                      ? std::optional<QString>(QString::number(t.unpricedCalls) + QStringLiteral(" 次未计价"))
                                                      : std::nullopt);
        case 5: {
            QWidget* cell = aiTextCell(aiTaskElapsed(t));
            cell->setToolTip(QStringLiteral("发起分析时间：") + analysisTime(t.createdAt) + QStringLiteral("\n完成分析时间：") +
                             analysisTime(t.finishedAt));
            return cell;
        }
        default: {
            auto* box = new QWidget;
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            auto* history = new foundation::AppButton(QStringLiteral("重跑记录"));
            history->setObjectName(QStringLiteral("ai-task-history-") + id);
            history->setPlain(true);
            foundation::ButtonStyle small;
            small.textStyle = [](foundation::InteractionStates) { return foundation::AppTheme::font(12); };
            small.padding = QMargins(10, 0, 10, 0);
            history->setStyleOverride(small);
            history->setMinimumSize(78, 30);
            history->setToolTip(t.historyCount > 1 ? QStringLiteral("查看该头像此任务的全部分析记录")
                                                   : QStringLiteral("该任务只有一条记录，暂无重跑记录"));
            // A single record means that there was no rerun, so the handler is set from the second
            // record on, in step with the tooltip above.
            history->setOnPressed(records && t.historyCount > 1 ? opener(true, false) : std::function<void()>());
            auto* rerun = new foundation::AppButton(QStringLiteral("重跑"));
            rerun->setObjectName(QStringLiteral("ai-task-rerun-") + id);
            rerun->setType(QStringLiteral("success"));
            rerun->setStyleOverride(small);
            rerun->setMinimumSize(54, 30);
            // With nothing being submitted the optional is empty and equals no id, so no row shows
            // the loading state.
            rerun->setLoading(submitting == t.id);
            // The missing edit permission is named first, then the task's own reason, and the
            // general description appears only when neither applies.
            rerun->setToolTip(canEdit ? t.rerunUnavailableReason.value_or(
                                            QStringLiteral("重新执行该任务，成功后更新结果并产生 AI 费用"))
                                      : QStringLiteral("重跑任务需要用户管理的编辑权限"));
            if (rerunnable[static_cast<std::size_t>(row)]) {
                rerun->setOnPressed([self, t] {
                    if (self) {
                        foundation::startDetachedWithToast(self->rerun(t), self.data());
                    }
                });
            }
            line->addStretch();
            line->addWidget(history);
            line->addWidget(rerun);
            line->addStretch();
            return box;
        }
        }
    };
    tasks_->sync(table);
}

// The records get a view model of their own, made from this dialog's repository, user and selected
// avatar, and its ownership passes to the records dialog.
void AiDialog::openRecords(const PlimoAiTask& task, bool history, bool output)
{
    if (!mayOpenRecords()) {
        return;
    }
    auto records = std::make_unique<PlimoAiRecordsViewModel>(model_->repository(), model_->userId(),
                                                             *model_->selectedAvatarId(), task, model_->canRead(), history);
    foundation::startDetachedWithToast(showPlimoAiRecords(this, std::move(records), output), this);
}

// Asks for the admin password, submits the task and reports success. The task comes by value
// because the coroutine outlives the click that started it, and the conditions are checked before
// and after the password dialog since they can change while it is open.
QCoro::Task<void> AiDialog::rerun(PlimoAiTask task)
{
    if (rerunning_ || !model_ || !model_->canRerunTask(task)) {
        co_return;
    }
    QPointer<AiDialog> self(this);
    rerunning_ = true;
    // Resets the flag on every way out, early returns and exceptions included; otherwise no
    // further rerun could start. It goes through a QPointer because the dialog may be gone by
    // then.
    struct Clear {
        QPointer<AiDialog> dialog;
        ~Clear()
        {
            if (dialog) {
                dialog->rerunning_ = false;
            }
        }
    } clear{self};
    const auto password = co_await foundation::showAdminPasswordDialog(this);
    // self is tested first, since model_ is a member and may be read only while the dialog exists.
    // A cancelled or empty password ends the rerun quietly.
    if (!self || !password || password->isEmpty() || !model_ || !model_->canRerunTask(task)) {
        co_return;
    }
    const bool accepted = co_await model_->submit(task, *password);
    // Success is announced only if the model accepted the task and holds no error; errors are
    // shown by the listener set up in the constructor.
    if (self && model_ && accepted && !model_->error()) {
        foundation::AppToast::success(this, QStringLiteral("重跑已提交"));
    }
}

// Shows the dialog, waits until it closes and tells the caller whether any tasks were submitted.
// The dialog receives a plain pointer, so the model must stay alive until the wait is over.
QCoro::Task<bool> showPlimoUserAi(QWidget* context, std::unique_ptr<PlimoUserAiViewModel> model)
{
    PlimoUserAiViewModel* shown = model.get();
    // The exception is kept and thrown again at the end, so that the model is disposed of after a
    // failure just as after a normal close.
    std::exception_ptr failure;
    try {
        co_await foundation::showAppDialogAny(context, [shown]() -> QWidget* { return new AiDialog(shown); });
    } catch (...) {
        failure = std::current_exception();
    }
    // Read before dispose(), while the model is still in use.
    const bool submitted = model->hasSubmittedTasks();
    model->dispose();
    // The unique_ptr gives up the model so that Qt deletes it from the event loop, after the calls
    // now on the stack have returned.
    model.release()->deleteLater();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return submitted;
}

} // namespace analytics
