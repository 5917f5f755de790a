/*
 * Draws and drives the small widgets of the workspace rail: picture buttons, the company logo, the
 * avatar and the download ring. State comes in through the sync functions, which store it and
 * bring the look into line; taps on the buttons, logo and avatar go out through the callback last
 * handed in. Pictures, masks and the ring lie over the control they decorate and let the pointer
 * through, so the control below gets the input. Ownership follows Qt parents: a mask or ring
 * wrapper adopts the widget given to it. A button from railImageButton stays blank until its first
 * syncRailImageButton.
 */
#include "app/workspace/ui/workspace_rail.h"

#include "app/updates/native_client_update_service.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/developer/widget_source.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

// Shared side of the buttons, logo and avatar, and the least side of the update ring, so they all
// line up in the rail.
constexpr int kSide = 40;

QString placeholderPicture(bool light)
{
    return light ? QStringLiteral(":/images/sidebar/tenant-default-light.svg")
                 : QStringLiteral(":/images/sidebar/tenant-default-dark.svg");
}

} // namespace

QString railImage(const QString& name)
{
    return QStringLiteral(":/images/rail/") + name;
}

RailPicture::RailPicture(QWidget* parent) : QWidget(parent)
{
    // The picture covers the whole button it sits on; without this it would take the button's
    // clicks and hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RailPicture::setPicture(const QString& resourcePath)
{
    // Syncs often repeat the same value, so a repaint is asked for only on a change.
    if (path_ != resourcePath) {
        path_ = resourcePath;
        update();
    }
}

void RailPicture::setDimmed(bool dimmed)
{
    if (dimmed_ != dimmed) {
        dimmed_ = dimmed;
        update();
    }
}

void RailPicture::paintEvent(QPaintEvent*)
{
    // No picture has been set yet: the box stays empty.
    if (path_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(dimmed_ ? 0.5 : 1.0);
    // The picture is requested in device pixels and drawn back into the logical box: 40 x 40 at a
    // ratio of 2 asks for 80 x 80, which keeps it sharp.
    QImage picture = foundation::packagedPicture(path_, size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(rect(), picture);
}

AvatarEditIcon::AvatarEditIcon(QWidget* parent) : QWidget(parent)
{
    setFixedSize(12, 12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AvatarEditIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 1);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // The half-pixel inset keeps the 1 wide outline inside the 12 x 12 box: the circle runs from
    // 0.5 to 11.5 and its stroke from 0 to 12.
    painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    // The pencil, tip down-left.
    QPainterPath pencil;
    pencil.moveTo(3.6, 8.4);
    pencil.lineTo(4.0, 6.9);
    pencil.lineTo(7.4, 3.5);
    pencil.lineTo(8.5, 4.6);
    pencil.lineTo(5.1, 8.0);
    pencil.closeSubpath();
    painter.drawPath(pencil);
}

// Adopts `centre`, which must not be null: it becomes a child here and is deleted with the mask,
// so callers may create it without a parent.
RailMask::RailMask(QWidget* centre, QSize centreSize, QWidget* parent)
    : QWidget(parent), centre_(centre), centreSize_(centreSize)
{
    // Qt applies this to the children too, so a spinner in the centre needs no flag of its own.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    centre_->setParent(this);
    centre_->resize(centreSize_);
}

void RailMask::setRadius(std::optional<qreal> radius)
{
    radius_ = radius;
    update();
}

void RailMask::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0x80000000));
    // A radius of 0 is still a radius and gives square corners; only an unset one gives the
    // ellipse, a circle on a square box.
    if (radius_) {
        painter.drawRoundedRect(QRectF(rect()), *radius_, *radius_);
    } else {
        painter.drawEllipse(QRectF(rect()));
    }
}

void RailMask::resizeEvent(QResizeEvent*)
{
    // Keeps the centre at its fixed size in the middle: a 12 wide icon in a 40 wide mask starts at
    // (40 - 12) / 2 = 14, a 16 wide spinner at 12.
    centre_->setGeometry(QRect(QPoint((width() - centreSize_.width()) / 2, (height() - centreSize_.height()) / 2),
                               centreSize_));
}

// Builds the button without picture or action; syncRailImageButton supplies both and relies on the
// RailPicture being a direct child.
foundation::AppButton* railImageButton(const QString& objectName, const QString& name, QWidget* parent)
{
    auto* button = foundation::recordSource(foundation::AppButton::iconButton(QIcon(), name, parent));
    button->setObjectName(objectName);
    button->setType(QStringLiteral("default"));
    button->setPlain(false);
    button->setRound(true);
    button->setButtonIconSize(kSide);
    button->setPadding(QMargins());
    button->setConstraints(QSize(kSide, kSide), QSize(kSide, kSide));
    button->setFixedSize(kSide, kSide);
    // The kit draws icons as masks of one colour; the rail's pictures keep
    // their own colours, so they are drawn by a picture laid over the button.
    auto* picture = new RailPicture(button);
    picture->setObjectName(objectName + QStringLiteral("-picture"));
    picture->setGeometry(0, 0, kSide, kSide);
    return button;
}

void syncRailImageButton(foundation::AppButton* button, const QString& picture, std::function<void()> onPressed)
{
    // The button has to come from railImageButton, since its picture is looked up by type among
    // the direct children.
    auto* shown = button->findChild<RailPicture*>(QString(), Qt::FindDirectChildrenOnly);
    shown->setPicture(railImage(picture));
    // Read before the move below, which leaves the function in an unspecified state. No action
    // means half opacity.
    shown->setDimmed(!onPressed);
    button->setOnPressed(std::move(onPressed));
}

// The creation order is the stacking order: image, placeholder, then the two masks. The spinner
// starts without a parent because its mask adopts it.
RailTenantLogo::RailTenantLogo(QWidget* parent)
    : QWidget(parent), image_(new foundation::RetryingNetworkImage(this)), placeholder_(new RailPicture(this)),
      spinner_(new foundation::AppSpinner)
{
    setObjectName(QStringLiteral("rail-tenant-logo"));
    setFixedSize(kSide, kSide);
    image_->setObjectName(QStringLiteral("rail-tenant-logo-image"));
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    image_->setGeometry(rect());
    image_->setFit(foundation::ImageFit::Cover);
    image_->setClip(foundation::ImageClip::rounded(10));
    // The painter reads light_ when it runs, so a change of theme needs no new painter.
    image_->setFramePainter([this](QPainter& painter, const QRect& box, const QImage*) {
        // The border lies over the picture.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(light_ ? QColor::fromRgb(0xDDDDDD) : QColor::fromRgb(0x444444), 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen, so the 1 wide border is not cut off at the edge of the box.
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    });
    // Image and placeholder swap on these two signals: an error brings in the placeholder, and an
    // image shown later for the same URL brings the logo back.
    connect(image_, &foundation::RetryingNetworkImage::errorShown, this, [this] {
        failed_ = true;
        syncLook();
    });
    connect(image_, &foundation::RetryingNetworkImage::imageShown, this, [this] {
        failed_ = false;
        syncLook();
    });
    placeholder_->setObjectName(QStringLiteral("rail-tenant-logo-placeholder"));
    placeholder_->setGeometry(rect());

    spinner_->setColor(Qt::white);
    spinner_->setStrokeWidth(2);
    uploadingMask_ = new RailMask(spinner_, QSize(16, 16), this);
    uploadingMask_->setObjectName(QStringLiteral("rail-tenant-logo-uploading"));
    uploadingMask_->setGeometry(rect());
    editMask_ = new RailMask(new AvatarEditIcon, QSize(12, 12), this);
    editMask_->setObjectName(QStringLiteral("tenant-logo-edit-mask"));
    editMask_->setGeometry(rect());
    // Comes last because it touches the placeholder and both masks, which must exist by then.
    syncLook();
}

// Stores the whole state and then derives the look once. A missing URL and an empty one are
// treated alike.
void RailTenantLogo::sync(const std::optional<QString>& logoUrl, const QString& tenantName, bool light,
                          std::function<void()> onUpload, bool uploading)
{
    const QString url = logoUrl.value_or(QString());
    // Only a new URL clears the failure and starts a load. Repeating a URL that failed keeps the
    // placeholder instead of flashing an empty box.
    if (url != url_) {
        url_ = url;
        failed_ = false;
        // With no URL the image keeps its old source; showsImage is false then, so it is hidden
        // anyway.
        if (!url.isEmpty()) {
            image_->setSource(url);
        }
    }
    tenantName_ = tenantName;
    light_ = light;
    uploading_ = uploading;
    onUpload_ = std::move(onUpload);
    if (!onUpload_) {
        // The edit mask never outlives the callback.
        hovered_ = false;
    }
    syncLook();
}

// True from the moment a URL is set until it fails, so the logo's box is already drawn while the
// image loads.
bool RailTenantLogo::showsImage() const
{
    return !url_.isEmpty() && !failed_;
}

// The one place that turns the stored fields into visibility, cursor, focus and accessibility.
// Each change of those fields that affects the look has to end here.
void RailTenantLogo::syncLook()
{
    const bool image = showsImage();
    image_->setVisible(image);
    placeholder_->setVisible(!image);
    placeholder_->setPicture(placeholderPicture(light_));
    // The masks must follow the shape below them: 10 matches the clip and border of the logo, 5 is
    // used over the placeholder.
    const qreal radius = image ? 10 : 5;
    uploadingMask_->setRadius(radius);
    editMask_->setRadius(radius);
    uploadingMask_->setVisible(uploading_);
    // The two masks exclude each other. hovered_ survives an upload, so the edit mask can return
    // when the upload ends with the pointer still inside.
    editMask_->setVisible(!uploading_ && hovered_);
    uploadingMask_->raise();
    editMask_->raise();

    setCursor(interactive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(interactive() ? Qt::StrongFocus : Qt::NoFocus);
    // A running upload keeps the button role and the longer name even without a callback, so
    // assistive tools see a disabled button and not a plain graphic.
    foundation::setAccessibleRole(this, onUpload_ || uploading_ ? QAccessible::PushButton : QAccessible::Graphic);
    if (onUpload_ || uploading_) {
        setAccessibleName(tenantName_ + kChangeSuffix);
        setAccessibleDescription(uploading_ ? QStringLiteral("disabled") : QString());
    } else {
        setAccessibleName(tenantName_);
        setAccessibleDescription(QString());
    }
    // Besides the look, this stops Qt from delivering mouse and key input during an upload.
    setEnabled(!uploading_);
    update();
}

void RailTenantLogo::paintEvent(QPaintEvent*)
{
    // The placeholder fills the box by itself and gets no background.
    if (!showsImage()) {
        return;
    }
    // The picture's box; the image and its border are drawn over it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(light_ ? QColor(Qt::white) : QColor::fromRgb(0x2A2A2A));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void RailTenantLogo::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Only an entry made while a tap would work counts as hover.
    if (onUpload_ && !uploading_) {
        hovered_ = true;
        syncLook();
    }
}

void RailTenantLogo::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    // A press does not outlive the pointer leaving, so a release after that is no tap.
    pressed_ = false;
    syncLook();
}

void RailTenantLogo::mousePressEvent(QMouseEvent* event)
{
    // Arms the tap. Pressing another button in between sets this back to false, and the left
    // release then does nothing.
    pressed_ = event->button() == Qt::LeftButton && interactive();
    event->accept();
}

void RailTenantLogo::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // Asked again because a sync between press and release may have removed the callback or
    // started an upload.
    if (tap && interactive()) {
        // Runs a copy: the callback may lead to sync, which replaces onUpload_ while the function
        // is still executing.
        const auto upload = onUpload_;
        upload();
    }
}

void RailTenantLogo::keyPressEvent(QKeyEvent* event)
{
    // Keys act on press, the mouse on release. The logo takes focus only while it is interactive.
    if (interactive() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        const auto upload = onUpload_;
        upload();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The button fills the wrapper and takes all input; the avatar and then the mask are stacked
// inside it.
RailAvatar::RailAvatar(QWidget* parent)
    : QWidget(parent), button_(foundation::recordSource(foundation::AppButton::iconButton(QIcon(), QStringLiteral("个人设置"), this))),
      avatar_(new foundation::UserAvatar(button_))
{
    setFixedSize(kSide, kSide);
    button_->setObjectName(QStringLiteral("me-entry"));
    button_->setRound(true);
    button_->setPadding(QMargins());
    button_->setButtonIconSize(kSide);
    button_->setConstraints(QSize(kSide, kSide), QSize(kSide, kSide));
    button_->setFixedSize(kSide, kSide);
    // A transparent surface: the avatar is the button's whole face.
    foundation::ButtonStyle clear;
    clear.background = foundation::ButtonStyle::all(Qt::transparent);
    clear.overlay = foundation::ButtonStyle::all(Qt::transparent);
    clear.side = [](foundation::InteractionStates) -> std::optional<foundation::BorderSide> { return std::nullopt; };
    button_->setStyleOverride(clear);
    // Hover is watched on the button, since it covers this widget and receives the pointer.
    button_->installEventFilter(this);
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar_->move(0, 0);
    // No radius is set, so this mask stays a circle.
    mask_ = new RailMask(new AvatarEditIcon, QSize(12, 12), button_);
    mask_->setObjectName(QStringLiteral("avatar-edit-mask"));
    mask_->setGeometry(0, 0, kSide, kSide);
    mask_->hide();
}

void RailAvatar::sync(const std::optional<QString>& avatarUrl, const QString& nickname, const QString& fallbackPicture,
                      std::function<void()> onOpenSettings)
{
    avatar_->setAvatar(avatarUrl, std::nullopt, kSide, std::nullopt, fallbackPicture);
    button_->setOnPressed(std::move(onOpenSettings));
    // Replaces the fixed name the button was created with.
    button_->setAccessibleName(nickname);
}

bool RailAvatar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == button_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            // Unlike the logo, the mask follows the pointer alone and does not ask whether there
            // is a callback.
            hovered_ = event->type() == QEvent::Enter;
            mask_->setVisible(hovered_);
            mask_->raise();
        }
    }
    // The event is only observed, so the button still handles it.
    return QWidget::eventFilter(watched, event);
}

// The ring itself: a full track with an arc over it for the percentage. It knows nothing of the
// progress object; the outer class feeds it.
class UpdateProgressRing::Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("rail-update-progress"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(kLabel);
    }
    // Hides QWidget::show by name, so showing the ring always comes with a percentage and a theme.
    void show(int percent, bool light)
    {
        // Values out of range are pulled in: 130 becomes 100, -5 becomes 0.
        percent_ = std::clamp(percent, 0, 100);
        light_ = light;
        setAccessibleDescription(QString::number(percent_) + QStringLiteral("%"));
        setVisible(true);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = 2.5;
        // Inset by half the stroke, 1.25, so the outer edge of the line touches the box: a 40 box
        // gives a circle 37.5 across.
        const QRectF circle = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        painter.setPen(QPen(light_ ? QColor::fromRgb(0xDDDDDD) : QColor::fromRgb(0x444444), stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        if (percent_ > 0) {
            QPen indicator(light_ ? QColor::fromRgb(0x222222) : QColor(Qt::white), stroke);
            // Round caps reach past the ends of the arc; at 100 the ends meet and need none.
            indicator.setCapStyle(percent_ >= 100 ? Qt::FlatCap : Qt::RoundCap);
            painter.setPen(indicator);
            // From the top, clockwise.
            painter.drawArc(circle, 90 * 16, -static_cast<int>(360 * 16 * percent_ / 100));
        }
    }

private:
    int percent_ = 0;
    bool light_ = true;
};

// Adopts the child, which must have its size by now: the wrapper's fixed size is taken from it
// once, at least 40 each way. A 48 x 36 child gives 48 x 40.
UpdateProgressRing::UpdateProgressRing(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), ring_(new Ring(this))
{
    setObjectName(QStringLiteral("rail-update-ring"));
    child_->setParent(this);
    setFixedSize(child_->size().expandedTo(QSize(kSide, kSide)));
    ring_->hide();
}

// Defined here because the header only declares Ring, and the conversion to QWidget* needs the
// full type.
QWidget* UpdateProgressRing::ring() const
{
    return ring_;
}

void UpdateProgressRing::sync(ClientUpdateProgress* progress, bool light)
{
    light_ = light;
    if (progress != progress_) {
        // Without this the former progress would go on calling follow. Disconnecting an empty
        // connection does nothing.
        disconnect(connection_);
        progress_ = progress;
        if (progress != nullptr) {
            connection_ = connect(progress, &ClientUpdateProgress::changed, this, &UpdateProgressRing::follow);
        }
    }
    // Runs even for the same progress, as the theme may have changed, and picks up a value set
    // before the connection was made.
    follow();
}

void UpdateProgressRing::follow()
{
    // The QPointer turns null when the progress is destroyed, so a dead object is never read.
    value_ = progress_ != nullptr ? progress_->value() : std::nullopt;
    if (value_) {
        ring_->show(*value_, light_);
        // Needed because the constructor creates the ring before it adopts the child, which leaves
        // the child on top.
        ring_->raise();
    } else {
        ring_->hide();
    }
}

void UpdateProgressRing::resizeEvent(QResizeEvent*)
{
    child_->setGeometry(rect());
    ring_->setGeometry(rect());
}

} // namespace app

#include "moc_workspace_rail.cpp"
