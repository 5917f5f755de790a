/*
 * Keeps one search field and two buttons for the toolbar's whole life and fits them to each new
 * set of parameters. The constructor and setParams() both end in sync(), which empties the flow
 * layout and refills it in a fixed order: leading controls, search field, search button, create
 * button. The search text is set outside sync(), so a refresh doesn't disturb what the user has
 * typed. The callbacks read params_ when they fire and so use the latest handlers.
 */
#include "foundation/ui/table/management_toolbar.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/layout/flow_layout.h"

namespace foundation {

ManagementToolbar::ManagementToolbar(const ManagementToolbarParams& params, QWidget* parent)
    : QWidget(parent), params_(params)
{
    setObjectName(QStringLiteral("management-toolbar"));
    auto* flow = new FlowLayout(this, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    search_ = new AppSearchField({}, this);
    search_->setFixedSize(280, 40);
    search_->setText(params.query);
    searchButton_ = new AppButton(QStringLiteral("搜索"), this);
    searchButton_->setObjectName(QStringLiteral("management-search-button"));
    searchButton_->setFixedSize(96, 40);
    create_ = new ActionButton(QString(), {}, ActionButton::Options{.type = QStringLiteral("default"), .solid = true,
                                                                    .danger = false, .icon = {}}, this);
    create_->setObjectName(QStringLiteral("management-create"));
    create_->setFixedSize(96, 40);
    sync();
}

void ManagementToolbar::setParams(const ManagementToolbarParams& params)
{
    const bool queryChanged = params.query != params_.query;
    params_ = params;
    // If the user submits "abc" and the screen then passes "abc" back as the query, the field
    // already shows it and is left alone.
    if (queryChanged && search_->text() != params.query) {
        search_->setText(params.query);  // the screen reset or replaced its search
    }
    sync();
}

void ManagementToolbar::sync()
{
    auto* flow = static_cast<FlowLayout*>(layout());
    // takeAt() hands over the layout item, not the widget; deleting the item leaves the control
    // alive as a child of the toolbar.
    while (flow->count() > 0) {
        delete flow->takeAt(0);
    }
    // Leading controls that the screen dropped leave the toolbar with it.
    for (QWidget* old : std::as_const(leading_)) {
        if (old != nullptr && !params_.leading.contains(old)) {
            // deleteLater() waits for the event loop, so the control is hidden at once. A screen
            // must not use a leading control again after dropping it from the list.
            old->hide();
            old->deleteLater();
        }
    }
    leading_ = params_.leading;
    for (QWidget* widget : std::as_const(leading_)) {
        flow->addWidget(widget);
        // A child added to a parent already on screen stays hidden until it is shown.
        widget->show();
    }

    const bool enabled = params_.enabled;
    search_->setParams({.onSubmitted = [this](const QString& text) {
                            // The handler is copied before the call because it may lead to
                            // setParams(), which would replace the stored function while it is
                            // still running.
                            const auto onSearch = params_.onSearch;
                            if (onSearch) {
                                onSearch(text);
                            }
                        },
                        .placeholder = params_.placeholder,
                        .fieldKey = params_.searchKey,
                        .enabled = enabled,
                        .maxLength = params_.maxLength,
                        .showClear = true,
                        .compact = false,
                        .style = {},
                        .decoration = std::nullopt,
                        .iconColor = std::nullopt,
                        .searchTooltip = QStringLiteral("搜索")});
    search_->setVisible(params_.showSearch);
    if (params_.showSearch) {
        flow->addWidget(search_);
    }

    // The button submits the field's text, so it appears only together with the field.
    const bool showButton = params_.showSearch && params_.showSearchButton;
    searchButton_->setOnPressed(enabled ? std::function<void()>([this] {
        const auto onSearch = params_.onSearch;
        if (onSearch) {
            onSearch(search_->text());
        }
    })
                                        : std::function<void()>());
    searchButton_->setVisible(showButton);
    if (showButton) {
        flow->addWidget(searchButton_);
    }

    // The handler's presence alone decides whether the button is shown; a disabled toolbar keeps
    // it in place with an empty callback.
    const bool showCreate = static_cast<bool>(params_.onCreate);
    create_->setText(params_.createLabel);
    create_->setOnPressed(enabled && showCreate ? std::function<void()>([this] {
        const auto onCreate = params_.onCreate;
        if (onCreate) {
            onCreate();
        }
    })
                                                : std::function<void()>());
    create_->setVisible(showCreate);
    if (showCreate) {
        flow->addWidget(create_);
    }
    flow->invalidate();
}

} // namespace foundation

#include "moc_management_toolbar.cpp"
