#pragma once

// The users one Plimo user invited, page by page. Read-only.

#include "analytics/view_models/plimo_user_detail_view_model.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace foundation {
class ManagementTable;
class TablePagination;
} // namespace foundation

namespace analytics {

class InviteesDialog : public QWidget {
    Q_OBJECT
public:
    InviteesDialog(PlimoUserInviteesViewModel* model, int windowHeight, QWidget* parent = nullptr);

    // Nickname, source and invitation time as the table shows them.
    static QStringList cellValues(const UserInvitee& invitee);

private:
    QWidget* buildPage(const UserRecords<UserInvitee>& records, QWidget* previous);

    PlimoUserInviteesViewModel* model_;
};

// Shows the dialog until it closes, then disposes the model, also when showing failed.
QCoro::Task<void> showPlimoUserInvitees(QWidget* context, std::unique_ptr<PlimoUserInviteesViewModel> model);

} // namespace analytics
