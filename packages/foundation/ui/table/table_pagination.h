#pragma once

// The pager under a paged management table: the row total, previous and next
// page, the current page as an editable number with the page count, and the
// rows-per-page menu. It holds no paging state: the screen passes its paged
// view model's values and hands in goToPage and changePageSize, then re-syncs
// the pager with setParams.

#include <QWidget>

#include <functional>

class QLabel;

namespace foundation {

class AppButton;
class AppTextField;
class FlowLayout;
class PageSizeMenu;
class ElidedLabel;

struct TablePaginationParams {
    int page = 1;
    int pageSize = 20;
    int total = 0;
    // Disables every control of the pager.
    bool busy = false;
    std::function<void(int page)> onPageChanged;
    std::function<void(int size)> onPageSizeChanged;
};

class TablePagination : public QWidget {
    Q_OBJECT
public:
    explicit TablePagination(const TablePaginationParams& params, QWidget* parent = nullptr);

    // Re-syncs in place; a changed page, size or total also resets the page input.
    void setParams(const TablePaginationParams& params);
    const TablePaginationParams& params() const { return params_; }

    // max(1, ceil(total / pageSize)).
    static int pageCount(int total, int pageSize);
    int pages() const { return pageCount(params_.total, params_.pageSize); }

    AppTextField* pageInput() const { return pageInput_; }
    PageSizeMenu* pageSizeMenu() const { return sizeMenu_; }

    // Goes to the page typed into the input (Enter in the input).
    void jump();

private:
    void sync();

    TablePaginationParams params_;
    QLabel* totalLabel_;
    AppButton* previous_;
    AppButton* next_;
    AppTextField* pageInput_;
    ElidedLabel* pagesLabel_;
    PageSizeMenu* sizeMenu_;
};

} // namespace foundation
