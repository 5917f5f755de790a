#pragma once

// The profile block at the top of the sidebar: the user's name (a click
// opens the personal settings), the staff number and one row per department
// assignment, all in the text colour the shell gives.

#include "authorization/access_snapshot.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {

// The fallback avatar picture for a gender: the male one only for exactly
// "MALE", the female one for any other value and for none.
QString accountAvatarAsset(const std::optional<QString>& gender);

// The compiled-in resource of a packaged picture named "assets/images/...".
QString assetResource(const QString& asset);

// One line of text in a fixed colour and font. Style sheets of the workspace
// reset palettes, so the colour is painted, not taken from the palette.
class SidebarText : public QWidget {
    Q_OBJECT
public:
    explicit SidebarText(QWidget* parent = nullptr);
    void setText(const QString& text);
    void setTextFont(const QFont& font);
    void setColor(const QColor& color);

    const QString& text() const noexcept { return text_; }
    const QFont& textFont() const noexcept { return font_; }
    const QColor& color() const noexcept { return color_; }

    QSize sizeHint() const override;
    // A name longer than the sidebar is cut with an ellipsis, not the sidebar widened.
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
};

class WorkspaceProfile : public QWidget {
    Q_OBJECT
public:
    // Packaged faces of the sidebar; when a face is not installed the app's
    // own font stands in for it.
    static inline const QString nameFamily = QStringLiteral("DianziChuyuan");
    static inline const QString departmentFamily = QStringLiteral("FZLanTingHei");

    explicit WorkspaceProfile(QWidget* parent = nullptr);

    void sync(const authorization::AccessSnapshot& snapshot, const QColor& textColor,
              std::function<void()> onOpenSettings);

    // The name line (key "profile-nickname").
    SidebarText* nickname() const noexcept { return nickname_; }
    // The staff number line (key "profile-staff-no"), hidden without one.
    SidebarText* staffNumber() const noexcept { return staffNo_; }
    // One row per shown assignment (keys "profile-assignment-<n>"), each with
    // the department ("profile-department") and the position ("profile-position").
    QList<QWidget*> assignmentRows() const { return rows_; }

    // The fonts of the block.
    static QFont nameFont();
    static QFont baseFont();
    static QFont departmentFont();

private:
    QVBoxLayout* column_;
    SidebarText* nickname_;
    SidebarText* staffNo_;
    QList<QWidget*> rows_;
    std::function<void()> onOpenSettings_;
};

} // namespace app
