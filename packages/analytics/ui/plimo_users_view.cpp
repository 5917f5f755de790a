/*
 * Builds the Plimo users page: a row of overview figures, the AI balances and a paged, filterable
 * user table. The view models hold the state; their change signals lead to sync and syncOverview,
 * and build then turns the current page into table parameters. Header filters, sorting, paging and
 * search call back into the model as detached tasks, whose results return through the same
 * signals. The detail button opens a dialog and, for editors, passes along a delete action that
 * asks for confirmation and a password. Since dialogs and tasks can outlast the view or its model,
 * both are checked again after each wait that is followed by their use.
 */
#include "analytics/ui/plimo_users_view.h"
#include "foundation/ui/feedback/detached_task_toast.h"

#include "analytics/dashboard/ui/metric_tooltip.h"
#include "analytics/ui/ai_parts.h"
#include "analytics/ui/plimo_user_detail_dialog.h"
#include "analytics/ui/user_visuals.h"

#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/paged_table.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace foundation;

namespace analytics {

namespace {

// Shortens a formatted decimal: "12.50" becomes "12.5" and "12.00" becomes "12", the pattern
// taking the point along with the zeros.
QString trimZeros(QString text)
{
    static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
    // Whole numbers must skip the pattern, or "100" would shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        const auto match = zeros.match(text);
        if (match.hasMatch()) {
            text.truncate(match.capturedStart());
        }
    }
    return text;
}

// Plain text is forced because QLabel otherwise guesses the format, and a nickname containing tags
// would be rendered as markup.
QLabel* textLabel(const QString& text, int size = 13)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppTheme::font(size));
    return l;
}

// Secondary text. It keeps its colour through the appearance's palette
// syncing; a style sheet per label would cost a frame on a full page.
class MutedLabel : public QLabel {
public:
    explicit MutedLabel(const QString& text) : QLabel(text) { recolour(); }

protected:
    bool event(QEvent* e) override
    {
        // Decided before the base handles it: a deferred delete ends this object there.
        const bool restyle = e->type() == QEvent::Polish || e->type() == QEvent::PaletteChange;
        const bool handled = QLabel::event(e);
        // setPalette sends a PaletteChange to this same label while recolour is still running; the
        // flag stops that nested event from starting another round.
        if (restyle && !recolouring_) {
            recolour();
        }
        return handled;
    }

private:
    void recolour()
    {
        // Leaves early when the colour is already right, so repeated palette events do not set the
        // palette again.
        if (palette().color(QPalette::WindowText) == QColor(StatusColors::info)) {
            return;
        }
        recolouring_ = true;
        QPalette p = palette();
        p.setColor(QPalette::WindowText, QColor(StatusColors::info));
        setPalette(p);
        recolouring_ = false;
    }
    bool recolouring_ = false;
};

QLabel* mutedLabel(const QString& text, int size = 13)
{
    auto* l = new MutedLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppTheme::font(size));
    return l;
}

// Judges the theme by the surface colour in use: a lightness below 128, the middle of the 0 to 255
// scale, counts as dark.
bool isDark(const QWidget* context)
{
    return kitColors(context).surface.lightness() < 128;
}

// Recolours an icon while keeping its shape: SourceIn replaces every pixel's colour but scales it
// by the alpha already drawn, so transparent areas stay transparent. A null pixmap is handed back,
// as a painter cannot work on one.
QPixmap tinted(const QPixmap& source, const QColor& color)
{
    if (source.isNull()) {
        return source;
    }
    QPixmap out(source.size());
    // Copied before painting, so that a high-density source is drawn at its own logical size and
    // fills the output exactly.
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

// Each limit belongs to the band above it: 39 is yellow, 40 is blue, 60 is violet and 90 is green.
// Values below 0 or above 100 fall into the first and last band.
QColor progressColor(std::int64_t percent)
{
    if (percent < 40) {
        return QColor(0xFFF0B900);
    }
    if (percent < 60) {
        return QColor(0xFF40AEFF);
    }
    if (percent < 90) {
        return QColor(0xFF9B79FF);
    }
    return QColor(0xFF6FCB00);
}

// The progress bar of a row: 5 high, rounded, on a neutral track.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(5); }
    // Keeps the value as given, even outside 0 to 100; only the painted width is limited.
    void setPercent(std::int64_t percent)
    {
        percent_ = percent;
        update();
    }
    std::int64_t percent() const { return percent_; }
    QColor color() const { return progressColor(percent_); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128, 50));
        p.drawRoundedRect(rect(), 4, 2.5);
        // At 50 percent a 200-pixel bar is filled for 100 pixels. A value of 130 fills the whole
        // track and a negative one leaves it empty, with no coloured rounding at the left edge.
        const double fraction = std::clamp(static_cast<double>(percent_) / 100.0, 0.0, 1.0);
        if (fraction > 0) {
            p.setBrush(color());
            p.drawRoundedRect(QRectF(0, 0, width() * fraction, height()), 4, 2.5);
        }
    }

private:
    std::int64_t percent_ = 0;
};

// A header cell that opens a filter's menu.
class FilterHeader : public QWidget {
public:
    // Menu entries are added in the order of the options, so the index reported by the menu is
    // also the index into options_. The header does not change its own choice: it calls the
    // action, and a new header is built once the model's filter differs.
    FilterHeader(PaymentMenu options, std::optional<QString> current, int lines, bool divider,
                 std::function<void(std::optional<QString>)> action)
        : options_(std::move(options)), current_(std::move(current)), action_(std::move(action))
    {
        Q_UNUSED(divider);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        label_ = new QLabel(labelOf());
        label_->setFont(AppTheme::font(12, 600));
        label_->setWordWrap(lines > 1);
        // Limits the label to its lines at 18 pixels each, so a two-line header may grow to 36.
        label_->setMaximumHeight(lines * 18);
        row->addWidget(label_, 1);
        arrow_ = new QLabel(QStringLiteral("▾"));
        arrow_->setFont(AppTheme::font(16));
        row->addWidget(arrow_);
        menu_ = new AppMenu(this);
        QList<AppMenuEntry> entries;
        for (const auto& [value, text] : options_) {
            AppMenuEntry entry;
            entry.label = text;
            entry.selected = value == current_;
            entries.push_back(entry);
        }
        menu_->setEntries(entries);
        // Hides the menu before running the action, because the action may re-sync the table and
        // filterHeader reuses a header only while its menu is closed. The range check ignores an
        // index that has no option behind it.
        QObject::connect(menu_, &AppMenu::triggered, this, [this](int index) {
            menu_->hide();
            if (index >= 0 && index < static_cast<int>(options_.size())) {
                action_(options_[static_cast<std::size_t>(index)].first);
            }
        });
        QObject::connect(menu_, &AppMenu::closed, this, [this] { arrow_->setText(QStringLiteral("▾")); });
        // A column filter: a combo box whose value is the filter shown.
        setAccessibleRole(this, QAccessible::ComboBox);
        setAccessibleName(labelOf());
        setAccessibleValue(this, labelOf());
        activateOnKeys(this, [this] { toggleMenu(); });
    }
    AppMenu* menu() const { return menu_; }
    // Tells filterHeader whether this header already presents the given choices and selection and
    // can be kept.
    bool shows(const PaymentMenu& options, const std::optional<QString>& current) const
    {
        return options == options_ && current == current_;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            toggleMenu();
        }
    }

private:
    void toggleMenu()
    {
        if (menu_->isOpen()) {
            menu_->hide();
            return;
        }
        // The menu is made at least 28 pixels wider than the header, so a 100-pixel cell asks for
        // 128.
        menu_->setMinimumMenuWidth(width() + 28);
        arrow_->setText(QStringLiteral("▴"));
        menu_->popup();
    }

    // The entry without a value also matches an unset filter, which is how the title of the column
    // appears when nothing is filtered.
    QString labelOf() const
    {
        for (const auto& [value, text] : options_) {
            if (value == current_) {
                return text;
            }
        }
        // A selected code that the menu does not list is shown as it is, so an active filter
        // remains visible.
        return current_.value_or(QString());
    }

    PaymentMenu options_;
    std::optional<QString> current_;
    std::function<void(std::optional<QString>)> action_;
    QLabel* label_;
    QLabel* arrow_;
    AppMenu* menu_;
};

// Starts a task without waiting for it, with the widget as its owner. The button, pager and header
// callbacks are ordinary functions that cannot await, so they go through here.
template <typename Widget>
void run(Widget* owner, QCoro::Task<void> task)
{
    foundation::startDetachedWithToast(std::move(task), owner);
}

// Turns the three-state promotion filter into the keys used by its menu: unset stays unset, and
// true and false become the strings that header compares and converts back.
std::optional<QString> boolKey(const std::optional<bool>& value)
{
    if (!value) {
        return std::nullopt;
    }
    return *value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Takes cents and shows yuan without idle zeros: 1250 gives "¥12.5", 1200 gives "¥12" and 1234
// gives "¥12.34".
QString compactMoney(double cents)
{
    return QStringLiteral("¥") + trimZeros(QString::number(cents / 100.0, 'f', 2));
}

// Full and partial refunds both count, so a partly refunded order is also muted in the table and
// gets a note in its summary.
bool refunded(const QString& status)
{
    return status == QStringLiteral("FULLY_REFUNDED") || status == QStringLiteral("PARTIAL_REFUNDED");
}

// Joins the items, the amount and, for refunded orders, a note in brackets. An ALIPAY order of
// 9900 cents with a partial refund ends in "：¥99（支付宝部分退款）".
QString paymentSummary(const UserOrder& order)
{
    QString text = orderItemsText(order.description);
    text += QStringLiteral("：") + compactMoney(static_cast<double>(order.amountCent));
    if (refunded(order.status)) {
        // Stays empty for a channel not matched below, which leaves just the refund wording in the
        // brackets.
        QString channel;
        if (order.channel == QStringLiteral("WXPAY") || order.channel == QStringLiteral("WECHAT")) {
            channel = QStringLiteral("微信");
        } else if (order.channel == QStringLiteral("ALIPAY")) {
            channel = QStringLiteral("支付宝");
        }
        text += QStringLiteral("（") + channel +
                (order.status == QStringLiteral("PARTIAL_REFUNDED") ? QStringLiteral("部分退款") : QStringLiteral("已退款")) +
                QStringLiteral("）");
    }
    return text;
}

// Formats an overview figure given in cents, with null shown as "暂无数据". The PlimoUsersOverview
// constructor compares against that exact text to pick a font, so the two must change together.
QString overviewAmount(std::optional<double> cents, bool badge)
{
    if (!cents) {
        return QStringLiteral("暂无数据");
    }
    // Large amounts are abbreviated from ¥10,000 in a badge and from ¥100,000 in a main figure.
    // The absolute value is compared, so losses are shortened at the same size as gains.
    if (std::abs(*cents) < (badge ? 1'000'000.0 : 10'000'000.0)) {
        return compactMoney(*cents);
    }
    // One million cents are ten thousand yuan, the unit of both suffixes. 12,345,678 cents become
    // "¥12.3W" as a main figure and "¥12.35万" in a badge.
    return QStringLiteral("¥") + trimZeros(QString::number(*cents / 1'000'000.0, 'f', badge ? 2 : 1)) +
           (badge ? QStringLiteral("万") : QStringLiteral("W"));
}

// Writes the full amount with thousands separators for the explanations: 123456750 cents become
// "¥1,234,567.5". A missing amount gives an empty string, so the surrounding sentence still reads
// without it.
QString overviewDetailAmount(std::optional<double> cents)
{
    if (!cents) {
        return {};
    }
    const QString text = compactMoney(*cents);
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        out += text[i];
        if (!text[i].isDigit()) {
            continue;
        }
        // Counts the digits that directly follow this one; a comma goes in when they form complete
        // groups of three. The decimals are never split, since compactMoney leaves two at most.
        int run = 0;
        for (int k = i + 1; k < text.size() && text[k].isDigit(); ++k) {
            ++run;
        }
        if (run > 0 && run % 3 == 0) {
            out += QLatin1Char(',');
        }
    }
    return out;
}

// Turns the overview data into six figures in display order, each with its picture, light and dark
// accent, value, badge and explanations. Ratios and averages arrive ready made; the one sum worked
// out here is the total cost in the profit explanation. Missing inputs switch to general wording
// instead of showing a zero.
std::vector<OverviewMetric> overviewMetrics(const UsersOverview& o)
{
    // Prints hours and months without padding: 12 stays "12" and 12.5 stays "12.5".
    const auto plain = [](double v) { return QString::number(v, 'g', 15); };
    // Reused in several explanations as the base of the ratio. With 500 users it reads "累计500名用户";
    // without a count the number is dropped.
    const QString users = o.totalUsers ? QStringLiteral("累计") + QString::number(*o.totalUsers) + QStringLiteral("名用户")
                                       : QStringLiteral("累计用户");
    std::vector<OverviewMetric> out;
    // The share keeps two decimals here, so 12.5 appears as "占比12.50%", unlike the money amounts,
    // which lose their trailing zeros.
    out.push_back({QStringLiteral("landing_tuiguang_yonghu"), QColor(0xFF409EFF), QColor(0xFF69B1FF),
                   QStringLiteral("推广用户"),
                   o.promotionEnabledUsers ? QString::number(*o.promotionEnabledUsers) : QStringLiteral("暂无数据"),
                   QStringLiteral("有推广权限的总用户数"),
                   o.promotionEnabledPercent ? QStringLiteral("占比") + QString::number(*o.promotionEnabledPercent, 'f', 2) + QStringLiteral("%")
                                             : QStringLiteral("暂无数据"),
                   QStringLiteral("推广用户占比"), users + QStringLiteral("中有推广权限的比例")});
    // A commission user count of zero is treated like a missing one, because an average over 0
    // users would make no sense in the explanation.
    out.push_back({QStringLiteral("landing_tuiguang_fencheng"), QColor(0xFFE9783D), QColor(0xFFF39B6B),
                   QStringLiteral("推广分成"), overviewAmount(o.promotionCommissionCent),
                   QStringLiteral("所有推广用户可获得的分成金额"),
                   QStringLiteral("人均") + overviewAmount(o.netCommissionPerUserCent, true), QStringLiteral("人均推广分成"),
                   o.commissionUsers && *o.commissionUsers != 0
                       ? QStringLiteral("有分成金额的") + QString::number(*o.commissionUsers) + QStringLiteral("位推广用户平均获得的分成金额")
                       : QStringLiteral("推广分成除以有分成金额的推广用户数")});
    out.push_back({QStringLiteral("technology"), QColor(0xFF13C2C2), QColor(0xFF5CDBD3), QStringLiteral("技术成本"),
                   overviewAmount(o.technologyCostCent), QStringLiteral("财务收支中 DEVELOPMENT 本级及全部子分类的累计支出"),
                   QStringLiteral("客均") + overviewAmount(o.technologyCostPerUserCent, true), QStringLiteral("客均技术成本"),
                   QStringLiteral("技术成本除以") + users});
    // The sentence is assembled from whichever parts are known. Five members and 12.5 hours give
    // "参与该项目的5人共计12.5小时的协作服务费总额"; without hours that middle part disappears.
    out.push_back({QStringLiteral("team"), QColor(0xFF9B79FF), QColor(0xFFB9A2FF), QStringLiteral("团队成本"),
                   overviewAmount(o.teamCostCent),
                   QStringLiteral("参与该项目的") +
                       (o.teamMembers ? QString::number(*o.teamMembers) + QStringLiteral("人") : QStringLiteral("团队成员")) +
                       (o.teamHours ? QStringLiteral("共计") + plain(*o.teamHours) + QStringLiteral("小时") : QString()) +
                       QStringLiteral("的协作服务费总额"),
                   QStringLiteral("客均") + overviewAmount(o.teamCostPerUserCent, true), QStringLiteral("客均团队成本"),
                   QStringLiteral("该项目团队成本除以") + users});
    QString profit = QStringLiteral("用户净付款金额") + overviewDetailAmount(o.netRevenueCent) +
                     QStringLiteral("减去推广分成、技术成本和团队成本的总和");
    // The sum is added only when all three costs are known, since a partial sum would pass for the
    // full total. Otherwise the sentence ends after its wording.
    if (o.promotionCommissionCent && o.technologyCostCent && o.teamCostCent) {
        profit += overviewDetailAmount(*o.promotionCommissionCent + *o.technologyCostCent + *o.teamCostCent);
    }
    // The launch date and the number of months are used together or not at all; if either is
    // missing, the general explanation takes their place.
    out.push_back({QStringLiteral("landing_maolirun"), QColor(0xFF67C23A), QColor(0xFF95D475), QStringLiteral("总毛利润"),
                   overviewAmount(o.grossProfitCent), profit,
                   QStringLiteral("月均") + overviewAmount(o.monthlyGrossProfitCent, true), QStringLiteral("月均总毛利润"),
                   o.launchDate && o.operatingMonths
                       ? QStringLiteral("总毛利润除以从%1年%2月%3日上线运营至今的")
                                 .arg(o.launchDate->year())
                                 .arg(o.launchDate->month())
                                 .arg(o.launchDate->day()) +
                             plain(*o.operatingMonths) + QStringLiteral("个月")
                       : QStringLiteral("总毛利润除以项目上线至今的运营月数")});
    // As with the commission, a team of zero members falls back to the wording without a number.
    out.push_back({QStringLiteral("dividend"), QColor(0xFFF56C6C), QColor(0xFFF89898), QStringLiteral("团队分红"),
                   overviewAmount(o.teamDividendCent), QStringLiteral("总毛利润减去项目所占公司公共成本的50%"),
                   QStringLiteral("人均") + overviewAmount(o.teamDividendPerUserCent, true), QStringLiteral("团队人均分红"),
                   o.teamMembers && *o.teamMembers != 0
                       ? QStringLiteral("团队分红除以参与该项目的") + QString::number(*o.teamMembers) + QStringLiteral("人")
                       : QStringLiteral("团队分红除以参与该项目的人数")});
    return out;
}

namespace {

// Shared by the loaded overview and its placeholder, so both have the same height, minimum width
// and border and the page does not jump when the data arrives.
QFrame* overviewPanel()
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("plimo-users-overview"));
    panel->setFixedHeight(150);
    // As wide as the default window leaves the page: only smaller windows
    // scroll it sideways; the figures' values scale down to their share.
    panel->setMinimumWidth(780);
    // The selector names this one frame; a bare border rule would be inherited by the labels and
    // rules inside it.
    panel->setStyleSheet(QStringLiteral("QFrame#plimo-users-overview { border: 1px solid rgba(128,128,128,0.25); border-radius: 8px; }"));
    return panel;
}

QFrame* verticalRule()
{
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::VLine);
    rule->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.25);"));
    return rule;
}

} // namespace

// Lays out one column per metric with a rule between neighbours. Everything that depends on the
// theme is left to restyle, which works from the list gathered in the loop.
PlimoUsersOverview::PlimoUsersOverview(const UsersOverview& overview, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame* panel = overviewPanel();
    outer->addWidget(panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 16, 0, 16);
    row->setSpacing(0);
    const auto metrics = overviewMetrics(overview);
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        const OverviewMetric& m = metrics[i];
        auto* figure = new QWidget;
        figure->setObjectName(QStringLiteral("plimo-overview-metric-%1").arg(i));
        auto* column = new QVBoxLayout(figure);
        column->setContentsMargins(8, 0, 8, 0);
        column->setSpacing(4);
        auto* icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* value = new QLabel(m.value);
        value->setObjectName(QStringLiteral("plimo-overview-value"));
        value->setAlignment(Qt::AlignCenter);
        // The missing-data text is set smaller, in the normal font; the large figure font is kept
        // for actual amounts and counts.
        if (m.value == QStringLiteral("暂无数据")) {
            value->setFont(AppTheme::font(21, 700));
        } else {
            QFont f = AppTheme::font(30, 700);
            // DejaVu Sans has tabular figures and stands in where "DIN Alternate" is missing.
            f.setFamilies({QStringLiteral("DIN Alternate"), QStringLiteral("DejaVu Sans"), f.family()});
            value->setFont(f);
        }
        column->addWidget(new MetricTooltip(false, m.title, m.explanation, value));
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        line->addWidget(textLabel(m.title, 14));
        auto* badge = new QLabel(m.badge);
        badge->setFont(AppTheme::font(9));
        // Keeps the icon and badge with both accents, so that a theme switch recolours them in
        // place without rebuilding the columns. The labels are owned by the widget tree, not by
        // this list.
        accented_.push_back({icon, badge, m.light, m.dark, m.picture});
        line->addWidget(new MetricTooltip(false, m.badgeTitle, m.badgeExplanation, badge));
        line->addStretch(1);
        column->addLayout(line);
        row->addWidget(figure, 1);
        if (i + 1 < metrics.size()) {
            row->addWidget(verticalRule());
        }
    }
    // Runs last because it needs the complete accented_ list.
    restyle();
}

// Applies the accent for the current theme and remembers which one it used. Palette and parent
// changes can come in numbers, so a call that finds the same theme returns before tinting pixmaps
// and parsing style sheets.
void PlimoUsersOverview::restyle()
{
    const bool dark = isDark(this);
    if (styledDark_ == dark) {
        return;
    }
    styledDark_ = dark;
    for (const Accented& a : accented_) {
        const QColor accent = dark ? a.dark : a.light;
        a.icon->setPixmap(tinted(userAsset(a.picture, 24), accent));
        // The badge background is the accent at 15 percent opacity in light mode and 90 percent in
        // dark mode. HexArgb puts the alpha first, so the accent 409EFF in light mode is written
        // as "#26409eff".
        QColor fill = accent;
        fill.setAlphaF(dark ? 0.9 : 0.15);
        a.badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 3px; padding: 1px 4px;")
                                   .arg(fill.name(QColor::HexArgb), dark ? QStringLiteral("#ffffff") : accent.name()));
    }
}

void PlimoUsersOverview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Built before it joins the page, and kept over a theme switch: the look
    // is read when it arrives and whenever it changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        restyle();
    }
}

QWidget* PlimoUsersOverview::loading()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("plimo-users-overview-loading"));
    box->setAccessibleName(QStringLiteral("正在加载"));
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame* panel = overviewPanel();
    outer->addWidget(panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 20, 0, 20);
    // Six columns, to match the number of entries from overviewMetrics; a metric added there needs
    // this count and the check for the last rule changed as well.
    for (int i = 0; i < 6; ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(10);
        column->setAlignment(Qt::AlignHCenter);
        // Wraps each block in a holder of fixed size, so the layout centres it in the column
        // instead of stretching it to the full width.
        const auto placed = [column](int w, int h) {
            auto* holder = new QWidget;
            holder->setFixedSize(w, h);
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(new AiSkeletonBlock(1.0, h));
            column->addWidget(holder, 0, Qt::AlignHCenter);
        };
        placed(24, 24);
        placed(88, 30);
        placed(120, 14);
        row->addLayout(column, 1);
        if (i < 5) {
            row->addWidget(verticalRule());
        }
    }
    return box;
}

// Shows one line per AI balance and hides itself when there are none. The clock can be passed in,
// which lets the relative check times be computed against a chosen moment; an empty one is
// replaced by the system clock.
PlimoAiBalancePanel::PlimoAiBalancePanel(PlimoAiBalanceViewModel* model, Clock now, QWidget* parent)
    : QWidget(parent), model_(model),
      now_(now ? std::move(now) : [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); })
{
    setObjectName(QStringLiteral("plimo-ai-balance-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new QWidget;
    table_->setObjectName(QStringLiteral("plimo-ai-balances"));
    grid_ = new QGridLayout(table_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(0);
    grid_->setVerticalSpacing(8);
    layout->addWidget(table_);
    // Connected before the model is started, so a change raised during the start is not missed.
    connect(model, &DisposeGuard::changed, this, &PlimoAiBalancePanel::rebuild);
    // The check times are relative and grow old without any change in the model, so the lines are
    // redrawn every 30 seconds.
    redrawTimer_.setInterval(std::chrono::seconds(30));
    // A hidden panel skips the redraw. It does not depend on the timer to reappear, because a
    // change in the model calls rebuild directly.
    connect(&redrawTimer_, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            rebuild();
        }
    });
    redrawTimer_.start();
    model->start();
    // Draws the state as it is now, whether or not starting the model raised a change.
    rebuild();
}

// Discards all rows and creates them again from the model. This also decides visibility, so an
// empty list or a vanished model leaves the panel hidden with no rows.
void PlimoAiBalancePanel::rebuild()
{
    while (auto* item = grid_->takeAt(0)) {
        // Taking an item out of a layout passes on the item but does not delete its widget, so
        // both are deleted here.
        delete item->widget();
        delete item;
    }
    const bool any = model_ && !model_->balances().empty();
    setVisible(any);
    if (!any) {
        return;
    }
    const Instant now = now_();
    const auto styled = [](const QString& text) {
        auto* l = new QLabel(text);
        l->setFont(AppTheme::font(10));
        return l;
    };
    int row = 0;
    for (const PlimoAiBalance& b : model_->balances()) {
        // Two decimals are kept, unlike in the overview: 12345 cents read "¥123.45". A missing
        // balance is reported as a failed query and not as zero.
        const QString amount = b.balanceCent ? QStringLiteral("¥") + QString::number(static_cast<double>(*b.balanceCent) / 100.0, 'f', 2)
                                             : QStringLiteral("查询失败");
        const QString when = relativeCheckTime(b.checkedAt, now);
        auto* first = styled(b.name + QStringLiteral("余额 ") + amount);
        first->setObjectName(QStringLiteral("plimo-ai-balance-") + b.code);
        first->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // "未检查" already says it: no "检查" after it.
        const QString checked = b.checkedAt ? when + QStringLiteral("检查") : when;
        // The accessible name gathers the amount, the check time and the warning in one sentence,
        // as the state is otherwise shown by the colour of the bar alone.
        first->setAccessibleName(b.name + QStringLiteral("余额 ") + amount + QStringLiteral("，") + checked +
                                 (b.status == AiBalanceStatus::failed ? QStringLiteral("，最近一次查询失败")
                                  : b.status == AiBalanceStatus::low  ? QStringLiteral("，低于告警阈值")
                                                                      : QString()));
        grid_->addWidget(first, row, 0);
        // The grid has no horizontal spacing, so this box supplies it: the 2-pixel bar sits at 10
        // in a width of 22, leaving 10 pixels on either side.
        auto* barBox = new QWidget;
        barBox->setFixedSize(22, 10);
        auto* bar = new QFrame(barBox);
        bar->setObjectName(QStringLiteral("plimo-ai-balance-bar-") + b.code);
        bar->setGeometry(10, 0, 2, 10);
        // Only the normal status is blue; low and failed balances share the red.
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;")
                               .arg(b.status == AiBalanceStatus::normal ? QStringLiteral("#07B4FF") : QStringLiteral("#FF493C")));
        grid_->addWidget(barBox, row, 1, Qt::AlignVCenter);
        auto* last = styled(when);
        last->setAccessibleName(QString());
        last->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid_->addWidget(last, row, 2);
        ++row;
    }
    // The labels were just created without a colour, so they are given one here and not only on a
    // theme change.
    recolour();
}

// Sets the text colour of all labels in the table. The status bars are plain frames, not labels,
// so they keep their own colours.
void PlimoAiBalancePanel::recolour()
{
    const QString sheet = QStringLiteral("color: %1;").arg((isDark(this) ? QColor(Qt::white) : QColor(0xFF444444)).name());
    for (QLabel* text : table_->findChildren<QLabel*>()) {
        // Skips labels that already have this sheet, since setting a style sheet makes Qt polish
        // the widget again even if nothing differs.
        if (text->styleSheet() != sheet) {
            text->setStyleSheet(sheet);
        }
    }
}

void PlimoAiBalancePanel::changeEvent(QEvent* event)
{
    // A theme switch hands the new look down as a palette change.
    if (event->type() == QEvent::PaletteChange) {
        recolour();
    }
    QWidget::changeEvent(event);
}

// Assembles the page once; later changes arrive through the signals connected here. The title
// widget is optional, and a stretch takes its place so that the balances stay on the right. The
// read right is checked only at this point: without it, neither the overview nor the table is
// created and a notice is shown instead.
PlimoUsersView::PlimoUsersView(PlimoUsersViewModel* model, PlimoAiBalanceViewModel* aiBalance, QWidget* title,
                               QWidget* parent)
    : QWidget(parent), model_(model), aiBalance_(aiBalance)
{
    setObjectName(QStringLiteral("plimo-users-view"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    if (title != nullptr) {
        titleRow->addWidget(title, 1);
    } else {
        titleRow->addStretch(1);
    }
    titleRow->addWidget(new PlimoAiBalancePanel(aiBalance));
    column->addLayout(titleRow);
    if (model->canRead()) {
        overviewScroll_ = new QScrollArea;
        overviewScroll_->setObjectName(QStringLiteral("plimo-users-overview-scroll"));
        overviewScroll_->setFrameShape(QFrame::NoFrame);
        overviewScroll_->setWidgetResizable(true);
        overviewScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The panel's fixed height of 150 plus 12 pixels to spare. The vertical scroll bar is off,
        // so a taller panel would be cut off unless this value grows with it.
        overviewScroll_->setFixedHeight(150 + 12);
        column->addWidget(overviewScroll_);
        // The guarded pointer lets the callback report no error once the model is gone.
        new ErrorToastListener(this, &model->overviewResource(), [guarded = QPointer<PlimoUsersViewModel>(model)] {
            return guarded ? guarded->overviewResource().error() : std::nullopt;
        });
        connect(&model->overviewResource(), &DisposeGuard::changed, this, &PlimoUsersView::syncOverview);
        // The payment filter's options load separately from the users, so their arrival has to
        // refresh the table header too.
        connect(&model->paymentMenu(), &DisposeGuard::changed, this, &PlimoUsersView::sync);
        body_ = ResourceBody::of<UsersPage>(model, [this](const UsersPage& page, QWidget* previous) { return build(page, previous); });
        body_->setObjectName(QStringLiteral("plimo-users-body"));
        column->addWidget(body_, 1);
        // Puts the placeholder in place, or the figures if they are already loaded, without
        // waiting for a first change signal.
        syncOverview();
    } else {
        auto* denied = new QLabel(kNoPlimoUserReadRight);
        denied->setObjectName(QStringLiteral("plimo-users-denied"));
        denied->setAlignment(Qt::AlignCenter);
        column->addWidget(denied, 1);
    }
    auto* panel = new WorkPanel(content);
    panel->setObjectName(QStringLiteral("module-USER_MANAGEMENT_PLIMO"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // Connected with or without the read right; sync does nothing when no body was created.
    connect(model, &DisposeGuard::changed, this, &PlimoUsersView::sync);
}

// Swaps the content of the overview area between placeholder and figures. With data present, each
// change builds a new overview; if the data disappears after being shown, the placeholder returns.
void PlimoUsersView::syncOverview()
{
    if (!model_ || overviewScroll_ == nullptr) {
        return;
    }
    const auto overview = model_->overviewResource().data();
    if (!overview && !overviewShown_ && overviewScroll_->widget() != nullptr) {
        return;  // the placeholder stays
    }
    overviewShown_ = overview.has_value();
    // QScrollArea takes ownership of the new widget and deletes the one it held, so no pointer to
    // the old overview may be kept.
    overviewScroll_->setWidget(overview ? new PlimoUsersOverview(*overview) : PlimoUsersOverview::loading());
}

void PlimoUsersView::sync()
{
    if (body_ != nullptr) {
        body_->sync();
    }
}

// Describes the whole table for the given page and hands it to the table widget. The first call
// creates the table with its pager; later calls receive that box as previous and only feed it new
// parameters, which keeps the widgets alive between loads.
QWidget* PlimoUsersView::build(const UsersPage& page, QWidget* previous)
{
    // The row callbacks below read this copy by index, so it has to be replaced before the table
    // is synced with the new row count.
    rows_ = page.data;
    ManagementTableParams params;
    // Headers and columns are matched by position. The same positions appear in columnPadding,
    // sortableColumns, header and cell, so moving a column means changing all of them.
    params.headers = {QStringLiteral("用户"),       QStringLiteral("邀请来源"), QStringLiteral("邀请记录"),
                      QStringLiteral("进度"),       kAllPaymentRecords,         QStringLiteral("推广权限"),
                      QStringLiteral("最近访问时间"), QStringLiteral("操作")};
    const double none = std::numeric_limits<double>::infinity();
    params.columns = {TableColumn{2, 174, none, {}}, TableColumn{1, 112, none, {}}, TableColumn::fixed(78),
                      TableColumn{1, 150, none, {}}, TableColumn{1, 150, none, {}}, TableColumn::fixed(105),
                      TableColumn::fixed(134),        TableColumn::fixed(54)};
    params.rowCount = static_cast<int>(rows_.size());
    params.autoRowHeight = true;
    params.buildInSlices = true;  // a page of 100 users is too much for one frame
    params.rowHeight = 68;
    params.headerHeight = 44;
    params.cellPadding = QMargins(14, 15, 14, 15);
    // "邀请新用户：" takes one line of the 78-px column only with narrow insets.
    params.columnPadding.insert(2, QMargins(2, 15, 2, 15));
    params.alignment = Qt::AlignLeft | Qt::AlignTop;
    // Rows are identified by user id and not by position, so the key follows a user when sorting
    // or paging moves the row.
    params.rowKey = [this](int row) { return rows_.at(static_cast<std::size_t>(row)).id.value(); };
    params.rowColor = [this](int row) -> std::optional<QColor> {
        if (rows_.at(static_cast<std::size_t>(row)).hasMissingAiContent) {
            return QColor(255, 0, 0, 26);  // needs attention
        }
        return std::nullopt;
    };
    params.cellBuilder = [this](int row, int column, QWidget* prev) { return cell(rows_.at(static_cast<std::size_t>(row)), column, prev); };
    params.headerBuilder = [this](int column, QWidget* prev) { return header(column, prev); };
    params.sortableColumns = {6};
    // An unset direction means that no sorting is active, and the table is then given no sort
    // column at all.
    if (model_->sortAscending()) {
        params.sortColumnIndex = 6;
        params.sortAscending = *model_->sortAscending();
    }
    // The direction is optional and goes to the model as it is, so an unset value reaches it too.
    // The table itself does not reorder rows_ here.
    params.onSort = [this](int column, std::optional<bool> ascending) {
        if (model_ && column == 6) {
            run(this, model_->sort(ascending));
        }
    };
    TablePaginationParams pager;
    pager.page = static_cast<int>(model_->page());
    pager.pageSize = model_->pageSize();
    pager.total = static_cast<int>(page.total);
    pager.busy = model_->loading();
    pager.onPageChanged = [this](int n) {
        if (model_) {
            run(this, model_->goToPage(n));
        }
    };
    pager.onPageSizeChanged = [this](int n) {
        if (model_) {
            run(this, model_->changePageSize(n));
        }
    };
    // table_ and pager_ are set only when the box is created, so a previous box must be the one
    // they belong to.
    QWidget* box = previous;
    if (box == nullptr) {
        auto* paged = new foundation::PagedTable(QStringLiteral("plimo-users"));
        table_ = paged->table();
        pager_ = paged->pagination();
        box = paged;
    }
    // The parameters are moved away here and must not be read afterwards.
    table_->sync(std::move(params));
    pager_->setParams(pager);
    return box;
}

// Supplies widgets for the columns with a control or a special layout: search, payment filter,
// promotion filter and actions. It runs on every sync, so widgets that hold state are reused where
// possible.
QWidget* PlimoUsersView::header(int column, QWidget* previous)
{
    if (column == 0) {
        // The search field is created once and returned on later calls, so a re-sync does not
        // discard what is being typed. A newly made field starts with the last submitted text.
        if (search_ == nullptr) {
            AppSearchFieldParams params;
            params.placeholder = QStringLiteral("用户");
            params.fieldKey = QStringLiteral("plimo-user-search");
            params.compact = true;
            params.onSubmitted = [this](const QString& text) {
                searchText_ = text;
                if (model_) {
                    run(this, model_->search(text));
                }
            };
            search_ = new AppSearchField(params);
            search_->setText(searchText_);
        }
        Q_UNUSED(previous);
        return search_;
    }
    if (column == 4) {
        const auto menu = model_->paymentMenu().data();
        // The waiting text appears only while the menu is missing and no payment filter is set. An
        // active filter has to stay visible and removable even without the loaded options.
        if (!menu && !model_->paymentCode()) {
            auto* waiting = new QLabel(QStringLiteral("商品加载中…"));
            waiting->setObjectName(QStringLiteral("plimo-users-filter-payment-loading"));
            waiting->setAlignment(Qt::AlignCenter);
            waiting->setFont(AppTheme::font(12));
            return waiting;
        }
        // Without a menu the only choice is the one for all records. With a code already selected,
        // the header shows that raw code, and picking the single entry clears it.
        PaymentMenu options = menu ? *menu : PaymentMenu{{std::nullopt, kAllPaymentRecords}};
        return filterHeader(QStringLiteral("payment"), options, model_->paymentCode(), 2, false,
                            [this](std::optional<QString> code) {
                                if (model_) {
                                    run(this, model_->payment(std::move(code)));
                                }
                            },
                            previous);
    }
    if (column == 5) {
        // The first entry has no value and removes the filter; its text doubles as the column
        // title.
        const PaymentMenu options{{std::nullopt, QStringLiteral("推广权限")},
                                  {QStringLiteral("true"), QStringLiteral("KOL")},
                                  {QStringLiteral("false"), QStringLiteral("普通用户")}};
        return filterHeader(QStringLiteral("kol"), options, boolKey(model_->promotionFilter()), 1, true,
                            [this](std::optional<QString> value) {
                                if (model_) {
                                    // Left unset when the entry without a value was picked, which
                                    // is different from false: false asks for ordinary users only.
                                    std::optional<bool> flag;
                                    if (value) {
                                        flag = *value == QStringLiteral("true");
                                    }
                                    run(this, model_->promotion(flag));
                                }
                            },
                            previous);
    }
    if (column == 7) {
        auto* l = new QLabel(QStringLiteral("操作"));
        l->setFont(AppTheme::font(12, 600));
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    // Columns 1, 2, 3 and 6 get no widget from here.
    return nullptr;
}

// Returns the previous header if it would look the same, and otherwise builds a new one. A kept
// header also keeps its old action, which is fine because the actions passed in capture only the
// view and read the model when they run.
QWidget* PlimoUsersView::filterHeader(const QString& key, const PaymentMenu& options, const std::optional<QString>& current,
                                      int lines, bool divider, std::function<void(std::optional<QString>)> action,
                                      QWidget* previous)
{
    // A re-sync with the same choices keeps the header and its menu.
    auto* same = dynamic_cast<FilterHeader*>(previous);
    // The object name carries the filter's key and its selection, for example
    // "plimo-users-filter-kol-true", or "-all" at the end when unset. Comparing it keeps the two
    // filters from taking each other's header. A null or foreign previous widget fails the cast
    // and leads to a new header.
    if (same != nullptr && same->shows(options, current) && !same->menu()->isOpen() &&
        same->objectName() == QStringLiteral("plimo-users-filter-") + key + QStringLiteral("-") + current.value_or(QStringLiteral("all"))) {
        return same;
    }
    auto* header = new FilterHeader(options, current, lines, divider, std::move(action));
    header->setObjectName(QStringLiteral("plimo-users-filter-") + key + QStringLiteral("-") + current.value_or(QStringLiteral("all")));
    for (int i = 0; i < header->menu()->count(); ++i) {
        header->menu()->item(i)->setObjectName(QStringLiteral("plimo-users-filter-") + key + QStringLiteral("-item-") + QString::number(i));
    }
    return header;
}

// Builds the content of one cell from scratch; the previous widget is not used. Empty values are
// shown as a muted "无" so that they stand back from real content.
QWidget* PlimoUsersView::cell(const PlimoUser& user, int column, QWidget*)
{
    switch (column) {
    case 0:
        return new UserIdentity(user);
    case 1:
        return user.inviterNickname.isEmpty() ? mutedLabel(QStringLiteral("无")) : textLabel(user.inviterNickname);
    case 2:
        if (user.invitedCount == 0) {
            return mutedLabel(QStringLiteral("无"));
        }
        {
            // The column is 78 wide: the count goes on a line of its own.
            return textLabel(QStringLiteral("邀请新用户：\n") + QString::number(user.invitedCount), 12);
        }
    case 3: {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(5);
        auto* bar = new ProgressBar;
        bar->setObjectName(QStringLiteral("plimo-user-progress"));
        bar->setPercent(user.progressPercent);
        v->addWidget(bar);
        // The number is printed as received, so a value above 100 is readable here even though the
        // bar stops at full width.
        v->addWidget(textLabel(QString::number(user.progressPercent) + QStringLiteral("% ") + user.progressText, 12));
        return box;
    }
    case 4: {
        if (user.paymentRecords.empty()) {
            return mutedLabel(QStringLiteral("无"));
        }
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("plimo-user-orders-") + user.id.value());
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(5);
        QStringList tips;
        for (const UserOrder& order : user.paymentRecords) {
            // Refunded orders, including partly refunded ones, are muted to set them apart from
            // those still fully paid.
            QLabel* line = refunded(order.status) ? mutedLabel(paymentSummary(order), 12) : textLabel(paymentSummary(order), 12);
            // A refund note runs past the column: the row grows to show it whole.
            line->setWordWrap(true);
            v->addWidget(line);
            // The tooltip lists the original description and amount, whereas the visible line uses
            // the shortened item text and the refund note.
            tips << order.description + QStringLiteral("：") + userMoney(static_cast<double>(order.amountCent));
        }
        // The records delivered with a user can be fewer than the total. With 3 records and a
        // count of 8, a last line reads "共 8 笔"; when both agree it is left out.
        if (static_cast<std::int64_t>(user.paymentRecords.size()) < user.paymentRecordCount) {
            v->addWidget(mutedLabel(QStringLiteral("共 ") + QString::number(user.paymentRecordCount) + QStringLiteral(" 笔"), 11));
        }
        box->setToolTip(tips.join(QLatin1Char('\n')));
        return box;
    }
    case 5: {
        if (!user.isKol) {
            return mutedLabel(QStringLiteral("无"));
        }
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        v->addWidget(textLabel(QStringLiteral("KOL")));
        // A missing rate is named as not set, so it cannot be mistaken for a rate of 0 percent.
        v->addWidget(mutedLabel(user.commissionRate ? QString::number(*user.commissionRate) + QStringLiteral("% 分成")
                                                    : QStringLiteral("分成比例未设置"), 12));
        v->addWidget(textLabel(compactMoney(static_cast<double>(user.commissionAmountCent)), 12));
        return box;
    }
    case 6: {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(10);
        v->addWidget(textLabel(userTime(user.lastVisitTime), 12));
        v->addWidget(mutedLabel(QStringLiteral("共访问") + QString::number(user.visitCount) + QStringLiteral("次"), 12));
        return box;
    }
    default:
        break;
    }
    // Reached through the default case, which serves the action column. Users with missing AI
    // content get a red button and a matching accessible name, in line with the tinted row.
    auto* button = new AppButton;
    button->setObjectName(QStringLiteral("plimo-user-detail-") + user.id.value());
    button->setType(user.hasMissingAiContent ? QStringLiteral("danger") : QStringLiteral("primary"));
    button->setFixedSize(24, 24);
    // Drawn once per colour: rendering the SVG for every row costs a frame.
    static const QIcon normalIcon(tinted(QIcon(QStringLiteral(":/images/users_detail.svg")).pixmap(18, 21), QColor(StatusColors::primary)));
    static const QIcon alertIcon(tinted(QIcon(QStringLiteral(":/images/users_detail.svg")).pixmap(18, 21), QColor(StatusColors::danger)));
    button->setIcon(user.hasMissingAiContent ? alertIcon : normalIcon);
    button->setIconSize(QSize(18, 21));
    button->setAccessibleName(user.hasMissingAiContent ? QStringLiteral("查看用户详情（AI 分析有异常）") : QStringLiteral("查看用户详情"));
    button->setToolTip(button->accessibleName());
    // The user is captured by value because rows_ is replaced on the next build, and a reference
    // into it would then dangle.
    button->setOnPressed([this, user] { run(this, openDetail(user)); });
    return button;
}

// Takes the user by value, as the coroutine lives on after the click handler's arguments are gone.
// It waits until the detail dialog has closed, and ownership of the detail model goes to the
// dialog call.
QCoro::Task<void> PlimoUsersView::openDetail(PlimoUser user)
{
    if (!model_) {
        co_return;
    }
    DeleteAction onDelete;
    // Without the edit right the action stays empty, which is how the dialog learns that deletion
    // is not offered.
    if (model_->canEdit()) {
        QPointer<PlimoUsersView> self(this);
        onDelete = [self, user]() -> QCoro::Task<bool> {
            // This lambda is not a coroutine itself, so it must return a finished task and cannot
            // co_return; the small inner coroutine supplies one that yields false. Its captures
            // are also not needed after it returns, since remove holds its own copy of the user.
            if (!self) {
                return []() -> QCoro::Task<bool> { co_return false; }();
            }
            return self->remove(user);
        };
    }
    // Used in the catch block in place of this, because the view may have been destroyed while the
    // dialog was open.
    const QPointer<PlimoUsersView> view(this);
    try {
        co_await showPlimoUserDetail(this, model_->detail(user.id), std::move(onDelete));
    } catch (...) {
        // A dialog that failed to open or load says so.
        foundation::showFailure(view, foundation::failureMessage(std::current_exception()));
    }
}

// Runs the deletion in three steps: confirmation, administrator password, then the model's call.
// Leaving at either of the first two gives false, so the caller can tell that nothing was deleted.
// An exception from the model passes through to the caller.
QCoro::Task<bool> PlimoUsersView::remove(PlimoUser user)
{
    QPointer<PlimoUsersView> self(this);
    // Without a nickname the quotation marks are dropped too, so the question does not contain an
    // empty pair.
    const QString name = user.nickname.isEmpty() ? QString() : QStringLiteral("“") + user.nickname + QStringLiteral("”");
    const bool confirmed = co_await confirmAction(
        this, QStringLiteral("删除普丽摩用户") + name + QStringLiteral("？该账号将无法继续登录，历史订单和记录会保留。"));
    if (!confirmed || !self) {
        co_return false;
    }
    const auto password = co_await showAdminPasswordDialog(this);
    // Both the view and the model are tested again, as either can disappear while the password
    // dialog is open. The model is used in the next step.
    if (!password || !self || !model_) {
        co_return false;
    }
    const bool deleted = co_await model_->deleteUser(user.id, *password);
    // The toast needs a living view, but the result does not: a successful deletion is still
    // reported as true after the view is gone.
    if (deleted && self) {
        AppToast::success(this, QStringLiteral("普丽摩用户已删除"));
    }
    co_return deleted;
}

} // namespace analytics
