#pragma once

// One node of a route chain in the configuration editor: provider, model,
// attempts and the model's options, dragged by its handle.

#include "projects/view_models/plimo_configuration_editor_model.h"
#include "projects/view_models/plimo_configuration_view_model.h"

#include <QString>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;

namespace foundation {
class AppButton;
class AppSwitch;
class AppTextField;
class InputErrorText;
template <typename T>
class AppDropdownField;
} // namespace foundation

namespace projects {

class PlimoConfigurationEditor;

// One node of the chain form, keyed by its draft, re-synced in place.
class PlimoRouteNodeCard : public QWidget {
    Q_OBJECT
public:
    PlimoRouteNodeCard(PlimoConfigurationEditor* editor, RouteNodeDraftPtr draft, QWidget* parent = nullptr);

    const RouteNodeDraftPtr& draft() const noexcept { return draft_; }
    void sync(int index, const PlimoConfigurationItems& models);

    // The layout chosen for the current width: one row, and the option columns.
    bool oneRow() const noexcept { return oneRow_; }
    int optionColumns() const noexcept { return columns_; }
    QWidget* handle() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    PlimoConfigurationEditor* editor_;
    RouteNodeDraftPtr draft_;
    int index_ = 0;
    bool oneRow_ = false;
    int columns_ = 0;
    QLabel* handle_;
    foundation::AppDropdownField<QString>* provider_;
    foundation::AppDropdownField<QString>* model_;
    foundation::AppTextField* attempts_;
    foundation::AppButton* delete_;
    QWidget* reasoningBox_;
    foundation::AppSwitch* reasoning_;
    foundation::InputErrorText* reasoningError_;
    QWidget* webSearchBox_;
    foundation::AppSwitch* webSearch_;
    foundation::InputErrorText* webSearchError_;
    foundation::AppTextField* temperature_;
    foundation::AppTextField* topP_;
    foundation::AppTextField* maxOutput_;
    QGridLayout* top_;
    QGridLayout* options_;
    std::optional<int> dragFrom_;
    QString signature_;
};

} // namespace projects
