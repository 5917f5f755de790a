#pragma once

// The row of controls above a management table: the screen's own leading
// controls, the search field, an optional "搜索" button and an optional
// create button, wrapping onto further lines when the width is short.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace foundation {

class ActionButton;
class AppButton;
class AppSearchField;

struct ManagementToolbarParams {
    std::function<void(const QString& text)> onSearch;
    QString placeholder;
    // The search text the screen applies now; a change replaces the shown text.
    QString query;
    QString createLabel;
    // None: no create button.
    std::function<void()> onCreate;
    bool showSearch = true;
    bool showSearchButton = false;
    // False disables the toolbar's own controls (not the leading ones).
    bool enabled = true;
    QList<QWidget*> leading;
    QString searchKey;
    std::optional<int> maxLength;
};

class ManagementToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ManagementToolbar(const ManagementToolbarParams& params, QWidget* parent = nullptr);

    // Re-syncs in place: typed text survives unless `query` changed.
    void setParams(const ManagementToolbarParams& params);
    const ManagementToolbarParams& params() const { return params_; }

    AppSearchField* searchField() const { return search_; }
    AppButton* searchButton() const { return searchButton_; }
    ActionButton* createButton() const { return create_; }

private:
    void sync();

    ManagementToolbarParams params_;
    QList<QWidget*> leading_;
    AppSearchField* search_ = nullptr;
    AppButton* searchButton_ = nullptr;
    ActionButton* create_ = nullptr;
};

} // namespace foundation
