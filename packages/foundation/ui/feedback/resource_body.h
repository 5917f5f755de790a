#pragma once

#include "foundation/core/resource_view_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace foundation {

class ActionButton;
class AppSpinner;
class ErrorToastListener;
class InputErrorText;

// Shows a resource view model's content, its spinner, or nothing, and turns
// each new error text of the model into one error toast (through the toast
// host above it). A load that failed with nothing to show leaves its text and
// a "重试" in place of the spinner, so the page never reads as loading forever. The content widget is handed back to the builder on every
// change, so a builder that re-syncs it in place keeps focus and scrolling.
class ResourceBody : public QWidget {
    Q_OBJECT
public:
    // Builds the content from the model's data; gets the widget it built last time.
    using Builder = std::function<QWidget*(QWidget* previous)>;

    ResourceBody(ResourceViewModelBase* model, Builder builder, bool keepContent = false, QWidget* parent = nullptr);

    template <typename T>
    static ResourceBody* of(ResourceViewModel<T>* model, std::function<QWidget*(const T&, QWidget* previous)> builder,
                            bool keepContent = false, QWidget* parent = nullptr)
    {
        return new ResourceBody(
            model,
            [model, builder = std::move(builder)](QWidget* previous) -> QWidget* {
                const std::optional<T> data = model->data();
                return data.has_value() ? builder(*data, previous) : previous;
            },
            keepContent, parent);
    }

    void sync();
    // Beside the fixed choice: keeps the content shown during a reload while `keep` answers true.
    void setKeepContent(std::function<bool()> keep) { keepWhile_ = std::move(keep); }
    QWidget* content() const noexcept { return content_; }
    AppSpinner* spinner() const noexcept { return spinner_; }
    // The failure and its retry, shown after a load failed with no data.
    QWidget* failure() const noexcept { return failureBox_; }

private:
    QPointer<ResourceViewModelBase> model_;
    Builder builder_;
    bool keepContent_;
    std::function<bool()> keepWhile_;
    QWidget* spinnerBox_;
    AppSpinner* spinner_;
    QWidget* failureBox_;
    InputErrorText* failureText_;
    ActionButton* retry_;
    QPointer<QWidget> content_;
    ErrorToastListener* errors_;
};

} // namespace foundation
