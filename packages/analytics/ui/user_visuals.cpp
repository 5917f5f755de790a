/*
 * Builds the widgets, pictures and order text that present a Plimo user. UserIdentity creates its
 * child widgets once and fills them through setUser, so the first user and later ones take the
 * same path. The marriage status goes on to UserMarriageBadge, which looks up its label and
 * colours and then paints both itself. Marks are fetched through userAsset, which keeps scaled
 * pictures in one cache shared by the whole process and keyed by name and width.
 */
#include "analytics/ui/user_visuals.h"

#include <QCoreApplication>
#include <QHash>
#include <QIcon>

#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/layout/placed_visibility.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace analytics {

namespace {

struct BadgeLook {
    QString label;
    QColor background;
    QColor text;
};

// Matching is exact and case-sensitive. An absent status compares unequal to each literal, so it
// ends in nullopt just like an unknown one.
std::optional<BadgeLook> badgeLook(const std::optional<QString>& status)
{
    if (status == QLatin1String("SINGLE")) {
        // fromRgba reads the number as AARRGGBB: in 0xFFDFF1FF the leading FF is full opacity and
        // DFF1FF the colour.
        return BadgeLook{QStringLiteral("未婚单身"), QColor::fromRgba(0xFFDFF1FF), QColor::fromRgba(0xFF444444)};
    }
    if (status == QLatin1String("DIVORCED")) {
        return BadgeLook{QStringLiteral("离婚单身"), QColor::fromRgba(0xFFEEEEEE), QColor::fromRgba(0xFF444444)};
    }
    if (status == QLatin1String("IN_LOVE")) {
        return BadgeLook{QStringLiteral("恋爱中"), QColor::fromRgba(0xFFFF466E), Qt::white};
    }
    if (status == QLatin1String("MARRIED")) {
        return BadgeLook{QStringLiteral("已婚"), QColor::fromRgba(0xFF89502C), Qt::white};
    }
    return std::nullopt;
}

// The PNG wins when both forms exist; the SVG is tried only after the PNG fails to load. If
// neither loads, the result is a null pixmap rather than an error.
QPixmap scaledUserAsset(const QString& name, int width)
{
    QPixmap picture(userAssetPath(name));
    if (picture.isNull()) {
        // Line art ships as SVG; render it at the size asked for.
        const QIcon drawn(QStringLiteral(":/images/users_") + name + QStringLiteral(".svg"));
        return drawn.isNull() ? picture : drawn.pixmap(width, width);
    }
    // The width is the side of a square box, not a forced size: a 48×24 picture asked for at 24
    // comes out 24×12.
    return picture.scaled(width, width, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

using AssetCache = QHash<QPair<QString, int>, QPixmap>;

// A function-local static is built on first use, and it lets the captureless clean-up routine in
// userAsset reach the cache.
AssetCache& assetCache()
{
    static AssetCache cache;
    return cache;
}

} // namespace

QString orderItemsText(const QString& description)
{
    // The lookahead checks for a separator or the end without consuming it. "会员月卡 ×12、加速包 ×1"
    // becomes "会员月卡 ×12、加速包": in ×12 the 1 is followed by 2, so that count stays.
    static const QRegularExpression single(QStringLiteral(" ×1(?=、|$)"));
    QString text = description;
    text.remove(single);
    return text;
}

QString userAssetPath(const QString& name)
{
    return QStringLiteral(":/images/users_") + name + QStringLiteral(".png");
}

QPixmap userAsset(const QString& name, int width)
{
    // Every row of the users table shows the same few marks; scaling them
    // anew for each row is wasted work. Pixmaps share their data, so a copy is cheap.
    AssetCache& cache = assetCache();
    const QPair<QString, int> key(name, width);
    if (const auto it = cache.constFind(key); it != cache.cend()) {
        return *it;
    }
    QPixmap picture = scaledUserAsset(name, width);
    // The cache is empty only before its first insert, so the routine is registered then and not
    // again for later pictures.
    if (cache.isEmpty()) {
        // Pixmaps may not outlive the application, so the cache empties with it.
        qAddPostRoutine([] { assetCache().clear(); });
    }
    // Nothing is evicted. Once 256 pairs of name and width are stored, further pictures are still
    // returned but are scaled again on each call.
    if (cache.size() < 256) {
        cache.insert(key, picture);
    }
    return picture;
}

UserMarriageBadge::UserMarriageBadge(const std::optional<QString>& status, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("user-marriage-badge"));
    setFont(foundation::AppTheme::font(10));
    setContentsMargins(4, 1, 4, 1);
    setStatus(status);
}

// The label text is set even though paintEvent draws it by hand, because QLabel derives its size
// hint from that text.
void UserMarriageBadge::setStatus(const std::optional<QString>& status)
{
    const auto look = badgeLook(status);
    // An unknown status takes no space at all. The constructor runs before
    // the badge has its parent.
    foundation::setVisibleWhenPlaced(this, look.has_value());
    if (!look) {
        setText(QString());
        return;
    }
    setText(look->label);
    background_ = look->background;
    text_ = look->text;
    // The two colours are plain fields that Qt knows nothing about, so the repaint has to be
    // requested here.
    update();
}

// Replaces QLabel's own painting completely: the fill goes down first without an outline, then the
// text is centred inside the contents margins set in the constructor.
void UserMarriageBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(rect(), 2, 2);
    // The text colour belongs to the fill, not to the look: the look's palette,
    // which every widget under it is given, would paint white on the light fills.
    painter.setPen(text_);
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignCenter, text());
}

UserIdentity::UserIdentity(const PlimoUser& user, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("user-identity"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    avatar_ = new foundation::UserAvatar;
    avatar_->setObjectName(QStringLiteral("user-identity-avatar"));
    row->addWidget(avatar_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    nickname_ = new QLabel;
    nickname_->setObjectName(QStringLiteral("user-identity-nickname"));
    // With the default automatic format, a nickname containing markup would be rendered as rich
    // text instead of shown as typed.
    nickname_->setTextFormat(Qt::PlainText);
    column->addWidget(nickname_);
    auto* marks = new QWidget;
    auto* flow = new foundation::FlowLayout(marks, 5, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    gender_ = new QLabel;
    gender_->setObjectName(QStringLiteral("user-identity-gender"));
    flow->addWidget(gender_);
    badge_ = new UserMarriageBadge;
    flow->addWidget(badge_);
    column->addWidget(marks);
    row->addLayout(column, 1);
    // Must stay last: setUser writes through the child pointers assigned above, and showing a
    // widget that has no parent yet would open it as a separate window.
    setUser(user);
}

void UserIdentity::setUser(const PlimoUser& user)
{
    avatar_->setAvatar(user.avatar, std::nullopt, 36, 2.5, userAssetPath(QStringLiteral("avatar-default")));
    nickname_->setText(user.nickname);
    const bool male = user.gender == QLatin1String("MALE");
    const bool female = user.gender == QLatin1String("FEMALE");
    // Any gender other than these two exact values hides the mark; the previous pixmap stays on
    // the hidden label until a known gender replaces it.
    gender_->setVisible(male || female);
    if (male || female) {
        gender_->setPixmap(userAsset(male ? QStringLiteral("male") : QStringLiteral("female"), 14));
        gender_->setAccessibleName(male ? QStringLiteral("男") : QStringLiteral("女"));
    }
    badge_->setStatus(user.marriageStatus);
}

} // namespace analytics
