#pragma once

// The dialogs behind one KOL row: its invitees (and one invitee's orders),
// its withdraw requests with pay-out and rejection, and a payout record.

#include "marketing/view_models/marketing_detail_view_model.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace foundation {
class ManagementTable;
class ResourceBody;
class TablePagination;
} // namespace foundation

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace marketing {

class DetailsDialog final : public QWidget {
    Q_OBJECT
public:
    explicit DetailsDialog(MarketingDetailViewModel* model, QWidget* parent = nullptr);
    QCoro::Task<void> showOrders(Invitee invitee);
    // The window less 80 each way, at most 1150 by 720, whatever the rows need.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

private:
    void sync();
    QWidget* build(const MarketingDetailPage& page, QWidget* previous);

    QPointer<MarketingDetailViewModel> model_;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    foundation::TablePagination* pager_ = nullptr;
};

// The headers of a withdraw request list, chosen once for the whole list.
struct WithdrawRequestHeaders {
    QString account;
    QString name;
    bool channelLine = false;
};
WithdrawRequestHeaders withdrawRequestHeaders(const QList<KolWithdrawRequest>& requests);

class WithdrawRequestsDialog final : public QWidget {
    Q_OBJECT
public:
    // Starts `model` when first shown and disposes it when the dialog goes.
    explicit WithdrawRequestsDialog(std::shared_ptr<MarketingWithdrawRequestsViewModel> model, QWidget* parent = nullptr);
    ~WithdrawRequestsDialog() override;

    MarketingWithdrawRequestsViewModel* model() const { return model_.get(); }
    QCoro::Task<void> reject(KolWithdrawRequest request);
    QCoro::Task<void> decide(KolWithdrawRequest request, bool approve, std::optional<QString> reason);
    // The window less 80 each way, at most 900 by 560, whatever the rows need.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* actions(const KolWithdrawRequest& request, QWidget* previous);

    std::shared_ptr<MarketingWithdrawRequestsViewModel> model_;
    bool started_ = false;
    QStackedLayout* stack_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* retry_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
};

class WithdrawalDetailDialog final : public QWidget {
    Q_OBJECT
public:
    WithdrawalDetailDialog(KolWithdrawRequest request, MarketingWithdrawRequestsViewModel* model,
                           QWidget* parent = nullptr);

private:
    QCoro::Task<void> read();
    void showRecord(const KolWithdrawalDetail& detail);
    QWidget* screenshot(const QStringList& urls, int index);

    KolWithdrawRequest request_;
    QPointer<MarketingWithdrawRequestsViewModel> model_;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    unsigned reads_ = 0;
};

} // namespace marketing
