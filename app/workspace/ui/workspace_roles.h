#pragma once

// The bottom of the sidebar: the roles that the server marks for it, as
// small labelled badges with a picture ("sidebar-role-<id>"), and the refresh
// button beside them ("sidebar-refresh").

#include "authorization/access_snapshot.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace foundation {
class FlowLayout;
}

namespace app {

// The packaged picture of a role name, exact match only, or none.
std::optional<QString> rolePicture(const QString& roleName);

class WorkspaceRoles : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxHeight = 120;

    explicit WorkspaceRoles(QWidget* parent = nullptr);

    // Colours follow WorkspaceAppearance::isLight.
    void sync(const QList<authorization::SidebarRole>& roles);

    QScrollArea* scrollArea() const noexcept { return scroll_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncColors();
    void syncScrollBar();
    void limitLabels();

    QScrollArea* scroll_;
    QWidget* content_;
    foundation::FlowLayout* flow_;
    QList<authorization::SidebarRole> roles_;
};

// One role's badge: a 30-pixel rounded box with the role's picture (when the
// name has one) and its name, cut with an ellipsis when the width offered to
// the badge (its maximum width) is too small.
class RoleLabel : public QWidget {
    Q_OBJECT
public:
    explicit RoleLabel(QWidget* parent = nullptr);

    void sync(const authorization::SidebarRole& role, const QColor& foreground, const QColor& background);

    const QString& roleName() const noexcept { return name_; }
    // The picture's resource, empty when the name has none.
    const QString& picture() const noexcept { return picture_; }
    QColor foreground() const { return foreground_; }
    QColor background() const { return background_; }
    // 16 of padding, plus 21 for the picture and its gap.
    int extraWidth() const;
    int measuredWidth() const;
    // The width of the name's box at the current width.
    int textWidth() const;
    // The name as drawn.
    QString shownName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont() const;

    QString name_;
    QString picture_;
    QColor foreground_;
    QColor background_;
};

// "刷新" with a circular arrow; a click anywhere on it calls back.
class SidebarRefreshButton : public QWidget {
    Q_OBJECT
public:
    explicit SidebarRefreshButton(QWidget* parent = nullptr);

    void setOnRefresh(std::function<void()> onRefresh);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont textFont() const;
    std::function<void()> onRefresh_;
};

} // namespace app
