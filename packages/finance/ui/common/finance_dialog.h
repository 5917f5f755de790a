#pragma once

// The finance screens' shared frame pieces: the ledger's modal dialog, which
// neither a click beside it nor Esc closes (only its own controls do), and
// the rounded card surface the list and trend cards sit on.

#include "foundation/ui/dialog/app_dialog.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <optional>
#include <stdexcept>

namespace finance {

// Opens the builder's content as the window's top layer. A layer opened over
// it (a pop-up confirmation) still closes on Esc; the dialog itself ends only
// through closeAppDialog.
QCoro::Task<std::any> showFinanceDialogAny(QWidget* context, foundation::AppDialogBuilder builder,
                                           bool useRootNavigator = true);

template <typename T>
QCoro::Task<std::optional<T>> showFinanceDialog(QWidget* context, foundation::AppDialogBuilder builder,
                                                bool useRootNavigator = true)
{
    const std::any result = co_await showFinanceDialogAny(context, std::move(builder), useRootNavigator);
    if (!result.has_value()) {
        co_return std::nullopt;
    }
    if (const T* value = std::any_cast<T>(&result)) {
        co_return *value;
    }
    throw std::logic_error("the finance dialog was closed with a result of another type");
}

// A rounded (8 px) surface, white in the light appearance and 0xFF2E2E2E in
// the dark one, around one child with the given padding. With `clip` the
// child is cut to the rounded corners too.
class CardSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal radius = 8;

    explicit CardSurface(QWidget* child = nullptr, QMargins padding = {}, bool clip = false,
                         QWidget* parent = nullptr);

    QWidget* child() const noexcept { return child_; }
    void setChild(QWidget* child);
    bool clips() const noexcept { return clip_; }
    QColor surfaceColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateMask();

    QWidget* child_ = nullptr;
    bool clip_;
};

} // namespace finance
