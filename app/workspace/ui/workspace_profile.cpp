/*
 * Draws the sidebar's profile block from an access snapshot. SidebarText paints and measures one
 * line of text itself and reports clicks; WorkspaceProfile stacks such lines in a column. Each
 * sync() updates the name and staff number in place, rebuilds the assignment rows only when their
 * text differs, and recolours everything. The column's first three items are fixed, and sync()
 * relies on their positions.
 */
#include "app/workspace/ui/workspace_profile.h"

#include "workspace/account_avatar.h"

#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/layout/flow_layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

namespace app {

namespace {

// Puts the family in front and keeps the others behind it, so Qt falls back to them when the face
// is not installed.
QFont withFamilyFirst(QFont font, const QString& family)
{
    QStringList families = font.families();
    families.prepend(family);
    font.setFamilies(families);
    return font;
}

} // namespace

QString accountAvatarAsset(const std::optional<QString>& gender)
{
    return workspace::accountAvatarAsset(gender);
}

QString assetResource(const QString& asset)
{
    return workspace::assetResource(asset);
}

SidebarText::SidebarText(QWidget* parent) : QWidget(parent), font_(foundation::AppTheme::font(14))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Maximum lets a layout make the line narrower than its text but not wider, so the clickable
    // area ends with the name.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void SidebarText::setText(const QString& text)
{
    if (text_ != text) {
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
}

void SidebarText::setTextFont(const QFont& font)
{
    font_ = font;
    updateGeometry();
    update();
}

// A colour does not change the size, so a repaint is enough; text and font changes also call
// updateGeometry().
void SidebarText::setColor(const QColor& color)
{
    if (color_ != color) {
        color_ = color;
        update();
    }
}

QSize SidebarText::sizeHint() const
{
    const QFontMetrics metrics(font_);
    return QSize(metrics.horizontalAdvance(text_), metrics.height());
}

QSize SidebarText::minimumSizeHint() const
{
    const QFontMetrics metrics(font_);
    // A text 120 wide with an ellipsis of 12 may shrink to 12, while a text only 5 wide keeps 5
    // and an empty one needs 0.
    return QSize(std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("…"))), metrics.height());
}

void SidebarText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    painter.setFont(font_);
    // Eliding measures a letter-spaced text wider than its advance (the staff
    // number came out "D100…" in its own width), so a text that fits is drawn whole.
    const QFontMetrics metrics(font_);
    const bool fits = metrics.horizontalAdvance(text_) <= width();
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fits ? text_ : metrics.elidedText(text_, Qt::ElideRight, width()));
}

void SidebarText::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the text before letting go cancels the click. Other buttons do not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

QFont WorkspaceProfile::nameFont()
{
    return withFamilyFirst(foundation::AppTheme::font(40), nameFamily);
}

QFont WorkspaceProfile::baseFont()
{
    QFont font = foundation::AppTheme::font(14, 400);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    return font;
}

QFont WorkspaceProfile::departmentFont()
{
    QFont font = withFamilyFirst(baseFont(), departmentFamily);
    font.setWeight(QFont::Black);
    return font;
}

// The column begins with name at index 0, gap at 1 and staff number at 2. sync() resizes item 1
// and treats everything from index 3 on as assignment rows, so a new fixed item means changing
// those indices too.
WorkspaceProfile::WorkspaceProfile(QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), nickname_(new SidebarText(this)), staffNo_(new SidebarText(this))
{
    setObjectName(QStringLiteral("workspace-profile"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    nickname_->setObjectName(QStringLiteral("profile-nickname"));
    nickname_->setTextFont(nameFont());
    nickname_->setCursor(Qt::PointingHandCursor);
    nickname_->setToolTip(QStringLiteral("我"));
    // It opens the personal settings: a button to the keyboard and the reader.
    foundation::setAccessibleRole(nickname_, QAccessible::PushButton);
    // The keys emit the same signal as a mouse click, so both go through the one handler below.
    foundation::activateOnKeys(nickname_, [this] { emit nickname_->clicked(); });
    connect(nickname_, &SidebarText::clicked, this, [this] {
        if (onOpenSettings_) {
            // The callback may lead to a sync() that replaces onOpenSettings_, so a copy is called
            // to keep the running function alive.
            const auto open = onOpenSettings_;
            open();
        }
    });
    staffNo_->setObjectName(QStringLiteral("profile-staff-no"));
    staffNo_->setTextFont(baseFont());
    column_->addWidget(nickname_, 0, Qt::AlignLeft);
    column_->addSpacing(15);
    column_->addWidget(staffNo_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WorkspaceProfile::sync(const authorization::AccessSnapshot& snapshot, const QColor& textColor,
                            std::function<void()> onOpenSettings)
{
    onOpenSettings_ = std::move(onOpenSettings);
    nickname_->setText(snapshot.nickname);
    nickname_->setColor(textColor);

    const QString staffNo = snapshot.staffNo.value_or(QString()).trimmed();
    staffNo_->setText(staffNo);
    staffNo_->setColor(textColor);
    staffNo_->setVisible(!staffNo.isEmpty());
    // The gap above the staff number goes with it.
    column_->itemAt(1)->spacerItem()->changeSize(0, staffNo.isEmpty() ? 0 : 15, QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Assignments with a department or a position, both trimmed.
    QList<std::pair<QString, QString>> shown;
    // A department of " Sales " without a position gives the pair Sales and empty; an assignment
    // with both parts blank gets no row.
    for (const authorization::ProfileAssignment& assignment : snapshot.assignments) {
        const QString department = assignment.departmentName.trimmed();
        const QString position = assignment.positionName.value_or(QString()).trimmed();
        if (!department.isEmpty() || !position.isEmpty()) {
            shown.append({department, position});
        }
    }
    // What is on screen is read back from the row widgets. A missing label counts as empty, just
    // as in the wanted list, so the two compare equal when nothing changed.
    QList<std::pair<QString, QString>> current;
    for (QWidget* row : std::as_const(rows_)) {
        auto* department = row->findChild<SidebarText*>(QStringLiteral("profile-department"));
        auto* position = row->findChild<SidebarText*>(QStringLiteral("profile-position"));
        current.append({department ? department->text() : QString(), position ? position->text() : QString()});
    }
    if (shown != current) {
        // Rows are plain text: rebuilt when what they say changes.
        while (column_->count() > 3) {
            // Each assignment adds a gap and a row, so two assignments make seven items, and
            // taking index 3 four times leaves the fixed three. A taken item belongs to the
            // caller, so it is deleted along with its widget; for a gap the widget is null and
            // that delete does nothing.
            QLayoutItem* item = column_->takeAt(3);
            delete item->widget();
            delete item;
        }
        rows_.clear();
        for (const auto& [department, position] : shown) {
            auto* row = new QWidget(this);
            // rows_ has not yet grown by this row, so numbering starts at 0.
            row->setObjectName(QStringLiteral("profile-assignment-%1").arg(rows_.size()));
            auto* flow = new foundation::FlowLayout(row, 10, 8);
            if (!department.isEmpty()) {
                auto* text = new SidebarText(row);
                text->setObjectName(QStringLiteral("profile-department"));
                text->setTextFont(departmentFont());
                text->setText(department);
                flow->addWidget(text);
            }
            if (!position.isEmpty()) {
                auto* text = new SidebarText(row);
                text->setObjectName(QStringLiteral("profile-position"));
                text->setTextFont(baseFont());
                text->setText(position);
                flow->addWidget(text);
            }
            column_->addSpacing(15);
            column_->addWidget(row);
            rows_.append(row);
        }
    }
    // Outside the rebuild, because the colour can change while the rows stay, and fresh rows have
    // no colour yet.
    for (QWidget* row : std::as_const(rows_)) {
        for (SidebarText* text : row->findChildren<SidebarText*>()) {
            text->setColor(textColor);
        }
    }
    updateGeometry();
}

} // namespace app

#include "moc_workspace_profile.cpp"
