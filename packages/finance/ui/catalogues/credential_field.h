#pragma once

// One credential file slot of the bill-sync section: the file's state (a
// document icon with its remove badge, "待保存", "已上传" or "未上传") and the
// actions the user may take on it (upload, remove, undo).

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace foundation {
class AppButton;
}

namespace finance {

class FileRemoveButton;

class CredentialField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString key;  // the credential key
        QString label;
        bool uploaded = false;
        bool picked = false;
        bool removed = false;
        bool manageable = false;  // may change the configuration
        std::function<void()> onPick;
        std::function<void()> onRemove;
        std::function<void()> onUndo;
    };

    explicit CredentialField(Params params, QWidget* parent = nullptr);
    void sync(Params params);

    // Picked, or uploaded and not removed.
    bool hasFile() const { return params_.picked || (params_.uploaded && !params_.removed); }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    Params params_;
    QWidget* document_ = nullptr;
    FileRemoveButton* remove_ = nullptr;
    foundation::AppButton* upload_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* pending_ = nullptr;
    foundation::AppButton* undo_ = nullptr;
};

} // namespace finance
