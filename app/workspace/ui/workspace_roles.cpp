/*
 * Shows the user's roles as a wrapping, height-limited set of badges, and provides the sidebar's
 * refresh button. WorkspaceRoles::sync takes the role list, rebuilds one RoleLabel per role when
 * the list differs, and then fills, colours and limits the labels; each label measures, shortens
 * and paints its own name. Widths flow from the sidebar to the scroll area's viewport to the
 * labels, so the scroll bar has to be settled before the labels are limited. Appearance changes
 * arrive as palette events and only recolour the labels. The refresh button stands apart and is
 * enabled only while it holds a callback.
 */
#include "app/workspace/ui/workspace_roles.h"

#include "foundation/ui/layout/see_through_scroll.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "app/workspace/ui/workspace_profile.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace app {

namespace {

// Measures shared by painting and size hints; the two must agree or names are cut or left with a
// gap. labelHeight is also the least height of the whole role area.
constexpr int labelHeight = 30;
constexpr int labelPadding = 8;
constexpr int pictureSide = 16;
constexpr int pictureGap = 5;
constexpr int roleSpacing = 6;

const QColor refreshColor = QColor::fromRgba(0xFF666666);

// The picture in one colour: the colour replaces the picture's own.
QImage tinted(const QString& resource, QSize size, const QColor& color)
{
    // SourceIn works on the alpha channel, so the image needs a format that has one.
    QImage image = foundation::packagedPicture(resource, size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Keeps the picture's shape and takes the new colour, multiplying the two alphas: a
    // half-covered edge pixel under a half-transparent colour ends at a quarter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace

// Matches the whole name exactly, so a role whose name merely contains a known one gets no
// picture. The result is an asset path, which RoleLabel::sync turns into a resource path.
std::optional<QString> rolePicture(const QString& roleName)
{
    static const QHash<QString, QString> pictures = {
        {QStringLiteral("黄金伙伴"), QStringLiteral("assets/images/sidebar/role-gold-partner.svg")},
        {QStringLiteral("合伙人"), QStringLiteral("assets/images/sidebar/role-partner.svg")},
        {QStringLiteral("伙伴"), QStringLiteral("assets/images/sidebar/role-companion.svg")},
        {QStringLiteral("投资人"), QStringLiteral("assets/images/sidebar/role-investor.svg")},
        {QStringLiteral("协作者"), QStringLiteral("assets/images/sidebar/role-collaborator.svg")},
    };
    const auto it = pictures.constFind(roleName);
    if (it == pictures.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

RoleLabel::RoleLabel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(labelHeight);
}

// A new label is blank until this runs. The picture is chosen by the role's name, not by its id.
void RoleLabel::sync(const authorization::SidebarRole& role, const QColor& foreground, const QColor& background)
{
    setObjectName(QStringLiteral("sidebar-role-") + role.id.toString());
    name_ = role.roleName;
    // Assistive tools get the full name even when the badge shows a shortened one.
    setAccessibleName(role.roleName);
    const auto asset = rolePicture(role.roleName);
    picture_ = asset ? assetResource(*asset) : QString();
    foreground_ = foreground;
    background_ = background;
    // The name and the presence of a picture both change the size hint, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

QFont RoleLabel::nameFont() const { return foundation::AppTheme::font(14); }

// Everything but the name: 2 * 8 + 16 + 5 = 37 with a picture, 16 without.
int RoleLabel::extraWidth() const { return 2 * labelPadding + (picture_.isEmpty() ? 0 : pictureSide + pictureGap); }

int RoleLabel::measuredWidth() const { return QFontMetrics(nameFont(), this).horizontalAdvance(name_); }

// Room for the name after padding and picture, never below 0. A badge limited to 120 with a
// picture leaves 120 - 37 = 83, so a name 100 wide gets 83 and one 60 wide keeps 60.
int RoleLabel::textWidth() const
{
    // The badge is never wider than the width offered to it.
    const int available = std::max(0, std::min(width(), maximumWidth()) - extraWidth());
    return std::min(measuredWidth(), available);
}

QString RoleLabel::shownName() const
{
    const int measured = measuredWidth();
    // A name that fits exactly is left whole; a longer one is cut at the right with an ellipsis.
    if (measured <= textWidth()) {
        return name_;
    }
    return QFontMetrics(nameFont(), this).elidedText(name_, Qt::ElideRight, textWidth());
}

// Asks for the full name: 56 of text beside a picture makes 37 + 56 = 93.
QSize RoleLabel::sizeHint() const { return QSize(extraWidth() + measuredWidth(), labelHeight); }

// Leaves the name out, so a badge may shrink until only padding and picture remain.
QSize RoleLabel::minimumSizeHint() const { return QSize(extraWidth(), labelHeight); }

void RoleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);

    int x = labelPadding;
    if (!picture_.isEmpty()) {
        // Tinted at device resolution: 16 x 16 at a ratio of 2 is rendered as 32 x 32.
        const QImage picture = tinted(picture_, QSize(pictureSide, pictureSide) * devicePixelRatioF(), foreground_);
        painter.drawImage(QRectF(x, (height() - pictureSide) / 2.0, pictureSide, pictureSide), picture);
        // The name starts at 8 + 16 + 5 = 29 after a picture, or at 8 without one, as extraWidth
        // assumes.
        x += pictureSide + pictureGap;
    }
    const QRect box(x, 0, textWidth(), height());
    // Keeps glyphs that overhang their advance out of the padding.
    painter.setClipRect(box);
    painter.setPen(foreground_);
    painter.setFont(nameFont());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shownName());
}

WorkspaceRoles::WorkspaceRoles(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)), content_(new QWidget), flow_(new foundation::FlowLayout(content_, roleSpacing, roleSpacing))
{
    setObjectName(QStringLiteral("workspace-roles"));
    scroll_->setObjectName(QStringLiteral("workspace-roles-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Not needed, because limitLabels holds each badge to the viewport's width.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The sidebar's own background shows through.
    scroll_->setWidget(content_);
    foundation::seeThroughScroll(scroll_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Qt layouts call heightForWidth only when the policy carries this flag; without it the area
    // would not grow as badges wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumHeight(maxHeight);
    // The width offered to the badges is the viewport's, which a scroll bar narrows.
    scroll_->viewport()->installEventFilter(this);
    // Stays hidden until sync brings at least one role.
    hide();
}

// An unchanged list keeps its labels but still gets colours, scroll bar and limits refreshed.
void WorkspaceRoles::sync(const QList<authorization::SidebarRole>& roles)
{
    if (roles != roles_) {
        // Badges are plain text and pictures: rebuilt when the roles change.
        while (QLayoutItem* item = flow_->takeAt(0)) {
            // takeAt only detaches the item. The label still belongs to content_ and would stay
            // visible, so both are deleted.
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < roles.size(); ++i) {
            flow_->addWidget(new RoleLabel(content_));
        }
        // Set before syncColors, which pairs labels and roles by index.
        roles_ = roles;
    }
    // An empty list shows nothing and takes no space.
    setVisible(!roles_.isEmpty());
    // Does more than its name says: it also gives freshly built labels their name and picture.
    syncColors();
    // Goes before limitLabels, because the bar decides how wide the viewport is.
    syncScrollBar();
    limitLabels();
    updateGeometry();
}

void WorkspaceRoles::syncColors()
{
    const bool light = foundation::WorkspaceAppearance::isLight(this);
    // Light: opaque grey on white. Dark: half-transparent white on white at about a tenth (0x1A of
    // 0xFF), so the sidebar shows through.
    const QColor foreground = QColor::fromRgba(light ? 0xFF666666 : 0x80FFFFFF);
    const QColor background = QColor::fromRgba(light ? 0xFFFFFFFF : 0x1AFFFFFF);
    // Label i shows role i; the second bound guards the list should the counts differ.
    for (int i = 0; i < flow_->count() && i < roles_.size(); ++i) {
        if (auto* label = qobject_cast<RoleLabel*>(flow_->itemAt(i)->widget())) {
            label->sync(roles_[i], foreground, background);
        }
    }
}

void WorkspaceRoles::syncScrollBar()
{
    // Decided here rather than by the scroll area: at a width where the bar
    // would narrow the line enough to wrap once more, the area would keep a
    // bar it does not need.
    const bool scrolls = !roles_.isEmpty() && flow_->heightForWidth(width()) > maxHeight;
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void WorkspaceRoles::limitLabels()
{
    // The width offered to each badge is the line's, so a long name is cut
    // instead of running out of the sidebar.
    const int offered = std::max(0, scroll_->viewport()->width());
    bool changed = false;
    for (int i = 0; i < flow_->count(); ++i) {
        // Labels that already have this limit are skipped, so a resize that keeps the width causes
        // no new layout.
        if (QWidget* label = flow_->itemAt(i)->widget(); label && label->maximumWidth() != offered) {
            label->setMaximumWidth(offered);
            changed = true;
        }
    }
    if (changed) {
        // Drops sizes the layout may have worked out under the former limits.
        flow_->invalidate();
    }
}

// No roles take no height; otherwise the wrapped height counts up to maxHeight, and the rest is
// scrolled.
int WorkspaceRoles::heightForWidth(int width) const
{
    if (roles_.isEmpty()) {
        return 0;
    }
    return std::min(flow_->heightForWidth(width), maxHeight);
}

QSize WorkspaceRoles::sizeHint() const
{
    if (roles_.isEmpty()) {
        return QSize(0, 0);
    }
    const QSize flow = flow_->sizeHint();
    return QSize(flow.width(), std::min(flow.height(), maxHeight));
}

QSize WorkspaceRoles::minimumSizeHint() const
{
    // One line of badges stays visible at least; a width of 0 leaves the sidebar free to get
    // narrower.
    return roles_.isEmpty() ? QSize(0, 0) : QSize(0, labelHeight);
}

void WorkspaceRoles::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // First the scroll area, then the bar, then the labels: each step reads the geometry left by
    // the one before.
    scroll_->setGeometry(rect());
    syncScrollBar();
    limitLabels();
}

bool WorkspaceRoles::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport also changes width when the bar comes or goes, with no resize of this widget.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        limitLabels();
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceRoles::changeEvent(QEvent* event)
{
    // A new appearance reaches us as a palette change.
    if (event->type() == QEvent::PaletteChange) {
        // Sets no palette itself, so it does not trigger this event again.
        syncColors();
    }
    QWidget::changeEvent(event);
}

// Starts disabled, as there is nothing to run yet.
SidebarRefreshButton::SidebarRefreshButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebar-refresh"));
    foundation::setAccessibleRole(this, QAccessible::PushButton);
    setAccessibleName(QStringLiteral("刷新"));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not by a click, so the dotted focus frame does not appear after a mouse
    // tap.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnabled(false);
}

// An empty function disables the button, and Qt then withholds mouse and key input.
void SidebarRefreshButton::setOnRefresh(std::function<void()> onRefresh)
{
    onRefresh_ = std::move(onRefresh);
    // Asks the member, since the parameter has been moved from.
    setEnabled(static_cast<bool>(onRefresh_));
}

QFont SidebarRefreshButton::textFont() const { return foundation::AppTheme::font(14, 400); }

// Picture, gap and text side by side, as paintEvent lays them out: 16 + 5 = 21 plus the text, and
// as high as the taller of the two.
QSize SidebarRefreshButton::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    return QSize(pictureSide + pictureGap + metrics.horizontalAdvance(QStringLiteral("刷新")),
                 std::max(pictureSide, metrics.height()));
}

void SidebarRefreshButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    static const QString picture = assetResource(QStringLiteral("assets/images/sidebar/refresh.svg"));
    // Drawn in its own colours, unlike the role pictures, which are tinted.
    const QImage arrow = foundation::packagedPicture(picture, QSize(pictureSide, pictureSide) * devicePixelRatioF());
    painter.drawImage(QRectF(0, (height() - pictureSide) / 2.0, pictureSide, pictureSide), arrow);
    // #666 reads on the light sidebar; on the dark one (#222) it is 2.8 : 1, so
    // the dark look takes its muted text colour (6.6 : 1).
    const QColor text = foundation::WorkspaceAppearance::isLight(this) ? refreshColor : QColor::fromRgba(0x99FFFFFF);
    painter.setPen(text);
    painter.setFont(textFont());
    painter.drawText(QRect(pictureSide + pictureGap, 0, width() - pictureSide - pictureGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("刷新"));
    if (hasFocus()) {
        painter.setPen(QPen(foundation::withAlpha(text, 0.6), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel so the 1 wide dotted frame is not clipped.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void SidebarRefreshButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the button, after dragging off it, cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onRefresh_) {
        // Runs a copy, since the callback may call setOnRefresh and replace the function that is
        // executing.
        const auto refresh = onRefresh_;
        refresh();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SidebarRefreshButton::keyPressEvent(QKeyEvent* event)
{
    // Other keys, and these without a callback, go to QWidget, so the parent can still handle
    // them.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onRefresh_) {
        const auto refresh = onRefresh_;
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace app

#include "moc_workspace_roles.cpp"
