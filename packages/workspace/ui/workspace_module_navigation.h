#pragma once

#include "authorization/access_snapshot.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace workspace {

// Lets any page under the workspace open another readable module. It sits on
// the workspace widget (as its child object); pages find the nearest one among
// their ancestors and listen to changed() to rebuild their entries.
class WorkspaceModuleNavigation : public QObject {
    Q_OBJECT
public:
    // Opens a module as a pushed page; completes when that page is closed.
    using Open = std::function<QCoro::Task<void>(const QString& moduleCode)>;
    using Entry = std::function<QCoro::Task<void>()>;

    WorkspaceModuleNavigation(QWidget* host, std::shared_ptr<const authorization::AccessSnapshot> snapshot, Open open);

    const std::shared_ptr<const authorization::AccessSnapshot>& snapshot() const noexcept { return snapshot_; }

    // Replaces the snapshot and the opener; dependants are told when the
    // snapshot is another object or the opener is another one (openKey).
    void update(std::shared_ptr<const authorization::AccessSnapshot> snapshot, Open open, quintptr openKey = 0);

    // The nearest navigation above `context` (the widget itself included), or null.
    static WorkspaceModuleNavigation* of(const QWidget* context);
    // A callback that opens the module, or an empty one when there is no
    // navigation above `context` or the module is not readable.
    static Entry entryFor(const QWidget* context, const QString& code);

signals:
    void changed();

private:
    std::shared_ptr<const authorization::AccessSnapshot> snapshot_;
    Open open_;
    quintptr openKey_ = 0;
};

} // namespace workspace
