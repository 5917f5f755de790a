#pragma once

#include "foundation/core/resource_view_model.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <optional>

namespace foundation {

// One page of a server-side list. The subclass fetches page() with pageSize()
// and says how many rows the whole list has; when the list shrank below the
// page shown, a refresh moves back to the last page by itself.
template <typename T>
class PagedResourceViewModel : public ResourceViewModel<T> {
public:
    static constexpr std::array<int, 5> pageSizes{10, 20, 30, 50, 100};

    explicit PagedResourceViewModel(int pageSize = 10, QObject* parent = nullptr)
        : ResourceViewModel<T>(parent), pageSize_(pageSize)
    {
    }

    std::int64_t page() const noexcept { return page_; }
    int pageSize() const noexcept { return pageSize_; }
    // The last page of the list as loaded, or none before the first load.
    std::optional<std::int64_t> lastPage() const
    {
        const auto shown = this->data();
        if (!shown) {
            return std::nullopt;
        }
        return lastPageOf(totalOf(*shown));
    }

    QCoro::Task<void> refresh() override;
    // Refused quietly unless the page exists, differs from the current one and
    // nothing loads or changes.
    QCoro::Task<void> goToPage(std::int64_t n);
    // Refused quietly unless n is one of pageSizes and differs; starts at page 1.
    QCoro::Task<void> changePageSize(int n);

protected:
    // The total row count of the whole list, from a loaded page.
    virtual std::int64_t totalOf(const T& loaded) const = 0;
    // Whether the user may read the list at all.
    virtual bool canRead() const = 0;
    // Runs when the user moves to another page or page size (not when the
    // list shrank under the page shown).
    virtual void onPageChanged() {}
    // For a new search or sort, which starts again at a page of the subclass's choice.
    void setPage(std::int64_t page) noexcept { page_ = page; }

private:
    std::int64_t lastPageOf(std::int64_t total) const
    {
        constexpr std::int64_t maxPage = std::int64_t{1} << 31;
        if (total <= 0) {
            return 1;
        }
        const std::int64_t last = total / pageSize_ + (total % pageSize_ != 0 ? 1 : 0);
        return last > maxPage ? maxPage : last;
    }
    bool mayPage() const
    {
        return !this->disposed() && !this->loading() && !this->mutating() && canRead();
    }

    std::int64_t page_ = 1;
    int pageSize_;
    std::uint64_t pagedRefreshes_ = 0;
};

template <typename T>
QCoro::Task<void> PagedResourceViewModel<T>::refresh()
{
    const std::uint64_t c = ++pagedRefreshes_;
    QPointer<ResourceViewModelBase> self(this);
    for (;;) {
        co_await ResourceViewModel<T>::refresh();
        if (!self || this->disposed() || pagedRefreshes_ != c || this->error()) {
            co_return;
        }
        const auto last = lastPage();
        if (!last || page_ <= *last) {
            co_return;
        }
        page_ = *last;
    }
}

template <typename T>
QCoro::Task<void> PagedResourceViewModel<T>::goToPage(std::int64_t n)
{
    if (!mayPage()) {
        co_return;
    }
    const auto last = lastPage();
    if (!last || n < 1 || n > *last || n == page_) {
        co_return;
    }
    page_ = n;
    onPageChanged();
    co_await refresh();
}

template <typename T>
QCoro::Task<void> PagedResourceViewModel<T>::changePageSize(int n)
{
    if (!mayPage() || n == pageSize_) {
        co_return;
    }
    bool allowed = false;
    for (const int size : pageSizes) {
        allowed = allowed || size == n;
    }
    if (!allowed) {
        co_return;
    }
    pageSize_ = n;
    page_ = 1;
    onPageChanged();
    co_await refresh();
}

} // namespace foundation
