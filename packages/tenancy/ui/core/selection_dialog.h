#pragma once

#include "tenancy/view_models/core/selection_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QCheckBox;
class QLabel;

namespace foundation {
class DialogActionButton;
class ResourceBody;
} // namespace foundation

namespace tenancy {

class PermissionTable;

// The permission picker: a tree table of modules and their permissions with
// check boxes, the acknowledgement of dropped bindings, and one save. It owns
// its view model from the moment it is built and disposes it when it closes.
class SelectionDialog : public QWidget {
    Q_OBJECT
public:
    SelectionDialog(SelectionViewModel* viewModel, QString successMessage, std::chrono::milliseconds successDuration,
                    QWidget* parent = nullptr);
    ~SelectionDialog() override;

    SelectionViewModel* viewModel() const noexcept { return model_; }
    PermissionTable* table() const noexcept { return table_; }
    foundation::DialogActionButton* saveButton() const noexcept { return save_; }

    QCoro::Task<void> save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* buildBody(const SelectionData& data, QWidget* previous);

    SelectionViewModel* model_;
    QString successMessage_;
    std::chrono::milliseconds successDuration_;
    bool started_ = false;
    foundation::ResourceBody* body_ = nullptr;
    QWidget* acknowledgement_ = nullptr;
    QCheckBox* acknowledgeBox_ = nullptr;
    QLabel* removedCodes_ = nullptr;
    PermissionTable* table_ = nullptr;
    foundation::DialogActionButton* save_ = nullptr;
};

// Opens the picker over `context`: true after a save, false from the close
// button, none when dismissed outside it.
QCoro::Task<std::optional<bool>> showSelectionDialog(QWidget* context, SelectionViewModel* viewModel,
                                                     QString successMessage,
                                                     std::chrono::milliseconds successDuration);

} // namespace tenancy
