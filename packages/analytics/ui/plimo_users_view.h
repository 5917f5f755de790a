#pragma once

// The page of the Plimo users module: the title row with the AI balance
// panel, the overview strip of six figures, and the users table with its
// search, filters, sort, paging and each user's detail.

#include "analytics/view_models/plimo_ai_balance_view_model.h"
#include "analytics/view_models/plimo_users_view_model.h"

#include <QPointer>
#include <QTimer>
#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace foundation {
class AppMenu;
class AppSearchField;
class ManagementTable;
class ResourceBody;
class TablePagination;
} // namespace foundation

namespace analytics {

// "¥123", "¥123.4", "¥123.45", "¥0".
QString compactMoney(double cents);
bool refunded(const QString& status);
QString paymentSummary(const UserOrder& order);
// The strip's amounts: compact up to ¥100,000 (¥10,000 for a badge), else in 万.
QString overviewAmount(std::optional<double> cents, bool badge = false);
QString overviewDetailAmount(std::optional<double> cents);

class PlimoAiBalancePanel : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<Instant()>;
    explicit PlimoAiBalancePanel(PlimoAiBalanceViewModel* model, Clock now = {}, QWidget* parent = nullptr);

    void rebuild();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Tints the texts of the rows for the look the panel sits in.
    void recolour();

    QPointer<PlimoAiBalanceViewModel> model_;
    Clock now_;
    QGridLayout* grid_;
    QWidget* table_;
    QTimer redrawTimer_;
};

// One figure of the strip.
struct OverviewMetric {
    QString picture;  // "png:" or "svg:" + name
    QColor light;
    QColor dark;
    QString title;
    QString value;
    QString explanation;
    QString badge;
    QString badgeTitle;
    QString badgeExplanation;
};
std::vector<OverviewMetric> overviewMetrics(const UsersOverview& overview);

class PlimoUsersOverview : public QWidget {
    Q_OBJECT
public:
    explicit PlimoUsersOverview(const UsersOverview& overview, QWidget* parent = nullptr);
    static QWidget* loading();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The metrics' icons and badges take their accent from the look shown now.
    void restyle();
    struct Accented {
        QLabel* icon;
        QLabel* badge;
        QColor light;
        QColor dark;
        QString picture;
    };
    std::vector<Accented> accented_;
    std::optional<bool> styledDark_;
};

class PlimoUsersView : public QWidget {
    Q_OBJECT
public:
    PlimoUsersView(PlimoUsersViewModel* model, PlimoAiBalanceViewModel* aiBalance, QWidget* title,
                   QWidget* parent = nullptr);

    foundation::ManagementTable* table() const { return table_; }

private:
    void sync();
    void syncOverview();
    QWidget* build(const UsersPage& page, QWidget* previous);
    QWidget* cell(const PlimoUser& user, int column, QWidget* previous);
    QWidget* header(int column, QWidget* previous);
    QWidget* filterHeader(const QString& key, const PaymentMenu& options, const std::optional<QString>& current,
                          int lines, bool divider, std::function<void(std::optional<QString>)> action,
                          QWidget* previous);
    QCoro::Task<void> openDetail(PlimoUser user);
    QCoro::Task<bool> remove(PlimoUser user);

    QPointer<PlimoUsersViewModel> model_;
    QPointer<PlimoAiBalanceViewModel> aiBalance_;
    QScrollArea* overviewScroll_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    foundation::TablePagination* pager_ = nullptr;
    foundation::AppSearchField* search_ = nullptr;
    QString searchText_;
    std::vector<PlimoUser> rows_;
    bool overviewShown_ = false;
};

} // namespace analytics
