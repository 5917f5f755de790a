#pragma once

// The parts of the workspace shell's rail: company logo, avatar, picture
// buttons and the update ring around the sign-out button. Private to the
// shell; tests reach them by their object names.

#include "authorization/access_snapshot.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace foundation {
class AppButton;
class AppSpinner;
class RetryingNetworkImage;
class UserAvatar;
} // namespace foundation

namespace app {

class ClientUpdateProgress;

// A packaged picture drawn to fill its box; the pointer passes through it.
class RailPicture : public QWidget {
    Q_OBJECT
public:
    explicit RailPicture(QWidget* parent = nullptr);
    void setPicture(const QString& resourcePath);
    QString picture() const { return path_; }
    void setDimmed(bool dimmed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    bool dimmed_ = false;
};

// A white pencil in a circle, outlined, 12 x 12, shown over the logo and the
// avatar while the pointer is on them.
class AvatarEditIcon : public QWidget {
    Q_OBJECT
public:
    explicit AvatarEditIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 50 % black layer over a picture, round or with rounded corners, holding
// a centred child (the edit icon or a spinner).
class RailMask : public QWidget {
    Q_OBJECT
public:
    RailMask(QWidget* centre, QSize centreSize, QWidget* parent = nullptr);
    // none: a circle.
    void setRadius(std::optional<qreal> radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* centre_;
    QSize centreSize_;
    std::optional<qreal> radius_;
};

// A 40 x 40 round kit button showing a rail picture.
foundation::AppButton* railImageButton(const QString& objectName, const QString& name, QWidget* parent = nullptr);
// Sets the picture (a name under the rail's pictures) and the action; none disables.
void syncRailImageButton(foundation::AppButton* button, const QString& picture, std::function<void()> onPressed);
QString railImage(const QString& name);

class RailTenantLogo : public QWidget {
    Q_OBJECT
public:
    static inline const QString kChangeSuffix = QStringLiteral("，更换公司图标");

    explicit RailTenantLogo(QWidget* parent = nullptr);

    void sync(const std::optional<QString>& logoUrl, const QString& tenantName, bool light,
              std::function<void()> onUpload, bool uploading);

    bool hovered() const noexcept { return hovered_; }
    bool interactive() const { return static_cast<bool>(onUpload_) && !uploading_; }
    foundation::RetryingNetworkImage* image() const noexcept { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void syncLook();
    bool showsImage() const;

    foundation::RetryingNetworkImage* image_;
    RailPicture* placeholder_;
    RailMask* uploadingMask_;
    RailMask* editMask_;
    foundation::AppSpinner* spinner_;
    QString url_;
    QString tenantName_;
    bool light_ = true;
    bool failed_ = false;
    bool uploading_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    std::function<void()> onUpload_;
};

class RailAvatar : public QWidget {
    Q_OBJECT
public:
    explicit RailAvatar(QWidget* parent = nullptr);

    // `fallbackPicture` is a resource path, shown while there is no avatar URL or it fails.
    void sync(const std::optional<QString>& avatarUrl, const QString& nickname, const QString& fallbackPicture,
              std::function<void()> onOpenSettings);

    bool hovered() const noexcept { return hovered_; }
    foundation::AppButton* button() const noexcept { return button_; }
    foundation::UserAvatar* avatar() const noexcept { return avatar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    foundation::AppButton* button_;
    foundation::UserAvatar* avatar_;
    RailMask* mask_;
    bool hovered_ = false;
};

// Lays a download ring over its child (the sign-out button) while the
// progress holds a percentage. The ring lets the pointer through.
class UpdateProgressRing : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLabel = QStringLiteral("正在下载更新");

    UpdateProgressRing(QWidget* child, QWidget* parent = nullptr);

    void sync(ClientUpdateProgress* progress, bool light);
    QWidget* ring() const;
    std::optional<int> shownValue() const { return value_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Ring;
    void follow();

    QWidget* child_;
    Ring* ring_;
    QPointer<ClientUpdateProgress> progress_;
    QMetaObject::Connection connection_;
    std::optional<int> value_;
    bool light_ = true;
};

} // namespace app
