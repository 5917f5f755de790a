#pragma once

// The growth-marketing page: one page of KOLs with search and sort, rate and
// status changes, removal, and the models of the dialogs it opens.

#include "marketing/view_models/marketing_withdraw_events.h"

#include "foundation/core/paged_resource_view_model.h"

#include <memory>

namespace marketing {

class MarketingDetailViewModel;
class MarketingWithdrawRequestsViewModel;

// The rate rule of the edit and add dialogs: 0 to 100, ASCII digits only.
// Raises ApiFailure "请填写分成比例" or "分成比例须为 0～100 的整数".
std::int64_t parseCommissionRate(const QString& text);

class MarketingCandidateViewModel final : public foundation::PagedResourceViewModel<MarketingPage<KolCandidate>> {
    Q_OBJECT
public:
    MarketingCandidateViewModel(MarketingRepository& repository, bool canEdit);

    const std::optional<KolCandidate>& selected() const { return selected_; }
    const QString& keyword() const { return keyword_; }
    QCoro::Task<void> search(QString text);
    void select(const KolCandidate& candidate);
    // False without the right, a selection, or while a change runs; rate failures are raised.
    QCoro::Task<bool> submit(QString rateText, QString password);

protected:
    QCoro::Task<MarketingPage<KolCandidate>> fetch() override;
    std::int64_t totalOf(const MarketingPage<KolCandidate>& loaded) const override { return loaded.total; }
    bool canRead() const override { return canEdit_; }
    void onPageChanged() override { selected_.reset(); }

private:
    MarketingRepository& repository_;
    bool canEdit_;
    QString keyword_;
    std::optional<KolCandidate> selected_;
};

class MarketingViewModel final : public foundation::PagedResourceViewModel<MarketingPage<Kol>> {
    Q_OBJECT
public:
    MarketingViewModel(MarketingRepository& repository, bool canEdit, bool canRead,
                       std::function<void()> onWithdrawChanged = {}, MarketingWithdrawEvents* events = nullptr);
    ~MarketingViewModel() override;

    bool mayEdit() const { return canEdit_; }
    bool mayRead() const { return canRead_; }
    bool retainData() const { return retainData_; }
    const QString& keyword() const { return keyword_; }
    std::optional<KolSortField> sortField() const { return sortField_; }
    bool ascending() const { return ascending_; }

    QCoro::Task<void> initialize();
    QCoro::Task<void> refresh() override { return refreshWith(false); }
    QCoro::Task<void> refreshWith(bool retainData);
    QCoro::Task<void> search(QString text);
    // ascending none returns to the server's order.
    QCoro::Task<void> sort(KolSortField field, std::optional<bool> ascending);
    QCoro::Task<void> added();
    QCoro::Task<bool> save(Kol kol, QString rateText, QString status, QString password);
    QCoro::Task<bool> toggle(Kol kol, QString password);
    QCoro::Task<bool> remove(Kol kol, QString password);

    std::unique_ptr<MarketingCandidateViewModel> candidates();
    std::unique_ptr<MarketingDetailViewModel> invitees(const Kol& kol);
    std::unique_ptr<MarketingWithdrawRequestsViewModel> withdrawal(const Kol& kol);
    static std::optional<QString> rateError(const QString& text);

    void dispose() override;

protected:
    QCoro::Task<MarketingPage<Kol>> fetch() override;
    std::int64_t totalOf(const MarketingPage<Kol>& loaded) const override { return loaded.total; }
    bool canRead() const override { return canRead_; }

private:
    QCoro::Task<void> decided();

    MarketingRepository& repository_;
    bool canRead_;
    bool canEdit_;
    MarketingWithdrawEvents* events_;
    QMetaObject::Connection subscription_;
    bool retainData_ = false;
    std::function<void()> onWithdrawChanged_;
    QString keyword_;
    std::optional<KolSortField> sortField_;
    bool ascending_ = true;
};

} // namespace marketing
