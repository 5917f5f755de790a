#pragma once

// The growth-marketing page: the KOL table with search, sort, rate and status
// changes, removal, and the dialogs of a KOL's invitees and withdraw requests.

#include "marketing/view_models/marketing_view_model.h"

#include <QPointer>
#include <QWidget>

namespace foundation {
class ManagementTable;
class ManagementToolbar;
class ResourceBody;
class TablePagination;
} // namespace foundation

namespace marketing {

class MarketingView final : public QWidget {
    Q_OBJECT
public:
    MarketingView(MarketingViewModel* model, QWidget* title, QWidget* parent = nullptr);

    foundation::ManagementTable* table() const { return table_; }

    QCoro::Task<void> add();
    QCoro::Task<void> edit(Kol kol);
    QCoro::Task<void> toggle(Kol kol);
    QCoro::Task<void> remove(Kol kol);
    QCoro::Task<void> invitees(Kol kol);
    QCoro::Task<void> withdraw(Kol kol);

private:
    void sync();
    QWidget* build(const MarketingPage<Kol>& page, QWidget* previous);
    QWidget* cell(const Kol& kol, int column, QWidget* previous);

    QPointer<MarketingViewModel> model_;
    foundation::ManagementToolbar* toolbar_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    foundation::TablePagination* pager_ = nullptr;
    QList<Kol> rows_;
};

// Makes a user a KOL: a searchable list of candidates and the rate.
class AddDialog final : public QWidget {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<bool>(QString rateText, QString password)>;
    AddDialog(MarketingCandidateViewModel* model, Submit submit, QWidget* parent = nullptr);
    ~AddDialog() override;

private:
    QCoro::Task<void> submit();
    void sync();

    QPointer<MarketingCandidateViewModel> model_;
    Submit submit_;
    class Parts;
    std::unique_ptr<Parts> parts_;
};

// Changes one KOL's commission rate.
class EditDialog final : public QWidget {
    Q_OBJECT
public:
    EditDialog(MarketingViewModel* model, Kol kol, QWidget* parent = nullptr);
    ~EditDialog() override;

private:
    QCoro::Task<void> save();
    void sync();

    QPointer<MarketingViewModel> model_;
    Kol kol_;
    bool saving_ = false;
    class Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace marketing
