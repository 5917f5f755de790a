#pragma once

// The rows-per-page picker under a paged table: a "20 条/页" button that
// opens a small menu of sizes. It keeps no paging state: the screen passes
// the size and hears back through onChanged, then re-syncs it.

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace foundation {

class AppButton;
class ButtonStatesController;
class PageSizeMenuPopup;

struct PageSizeMenuParams {
    int pageSize = 20;
    bool busy = false;
    std::function<void(int size)> onChanged;
};

// Where the menu goes over a window (`overlay`) for a trigger at `anchor`.
struct PageSizeMenuPlacement {
    QRect box;
    bool above = false;
    int itemWidth = 0;

    static PageSizeMenuPlacement compute(const QRect& anchor, QSize overlay, const QMargins& insets, int itemCount,
                                         int itemHeight, int menuWidth);
};

class PageSizeMenu : public QWidget {
    Q_OBJECT
public:
    explicit PageSizeMenu(const PageSizeMenuParams& params, QWidget* parent = nullptr);
    ~PageSizeMenu() override;

    void setParams(const PageSizeMenuParams& params);
    const PageSizeMenuParams& params() const { return params_; }

    // 10, 20, 30, 50, 100 and the current size when it is none of these, ascending.
    static QList<int> sizesFor(int pageSize);

    AppButton* trigger() const { return trigger_; }
    // Opening, open or closing (until the closing animation ends).
    bool isOpen() const;
    void open();
    void close();

    QSize sizeHint() const override { return {128, 40}; }

private:
    friend class PageSizeMenuPopup;
    void toggle();
    void pick(int size);
    void syncTrigger();
    void animationFinished();

    PageSizeMenuParams params_;
    AppButton* trigger_;
    ButtonStatesController* states_;
    PageSizeMenuPopup* popup_ = nullptr;
    QVariantAnimation* animation_;
    bool closing_ = false;
};

} // namespace foundation
