/*
 * Presents a model's price versions and lets a permitted user add a version or cancel a scheduled
 * one. model_ holds the data and the draft texts; its changed signal leads through sync() to a
 * queued syncNow(), which shows the loading box, the revision form or a freshly built overview.
 * Both writes pass through withPassword(), which keeps busy_ set from the password dialog until
 * the request and afterChange_ are done. The section can be deleted during these waits, so the
 * coroutines test a QPointer before touching members again.
 */
#include "projects/ui/plimo_model_price_section.h"

#include "projects/ui/plimo_form.h"

#include "foundation/core/app_time.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace projects {

using foundation::ActionButton;
using foundation::AppButton;
using foundation::AppTheme;
using foundation::AppTextField;
using foundation::AppTextFieldParams;
using foundation::FieldFailures;

namespace {

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The new label has no parent yet, so its colour is looked up from context and fixed in the style
// sheet. On a change of look, changeEvent() must restyle lasting labels, while those in the
// overview are rebuilt.
QLabel* secondaryText(const QString& text, int size, QWidget* context, bool selectable = false)
{
    auto* label = new QLabel(text);
    label->setFont(AppTheme::font(size));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(rgba(plimoSecondaryText(context))));
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return label;
}

QLabel* boldText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(AppTheme::font(14, 600));
    return label;
}

QLabel* errorText(const QString& text, QWidget* context)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color:%1;").arg(rgba(AppTheme::of(foundation::WorkspaceAppearance::isLight(context)).colors().error)));
    return label;
}

QString costTypeLabel(const QString& code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("INPUT"), QStringLiteral("输入")},
        {QStringLiteral("CACHE_READ"), QStringLiteral("缓存读取")},
        {QStringLiteral("CACHE_WRITE"), QStringLiteral("缓存写入")},
        {QStringLiteral("OUTPUT"), QStringLiteral("输出")},
        {QStringLiteral("REASONING"), QStringLiteral("推理")},
    };
    // An unknown code serves as its own label: OUTPUT becomes 输出, a code outside the table stays
    // as it came.
    return labels.value(code, code);
}

QFont monospace(int size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    return font;
}

} // namespace

// Null reads 持续生效, with no time given. A string is parsed as an instant, converted to display time
// and written to the second, such as 2026-11-05 00:00:00. Other types throw FormatFailure, so
// callers need a handler, as versionBlock() has.
QString plimoInstantLabel(const Json& value)
{
    if (value.is_null()) {
        return QStringLiteral("持续生效");
    }
    if (!value.is_string()) {
        throw foundation::FormatFailure(QStringLiteral("接口字段 effective_from 必须为字符串"));
    }
    const auto zoned =
        foundation::AppTime::toDisplay(foundation::AppTime::parseInstant(QString::fromStdString(value.get<std::string>())));
    return zoned.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           zoned.time().toString(QStringLiteral("HH:mm:ss"));
}

// Builds the lasting widgets once: the loading box and the form, both inside content_, the single
// row of the card. syncNow() later fills them, switches their visibility and adds the overview
// beside them.
PlimoModelPriceSection::PlimoModelPriceSection(PlimoConfigurationRepository& repository, PlimoConfigurationItem item,
                                               bool writable, AfterChange afterChange, OnBusy onBusy,
                                               PlimoModelPriceModel::Clock now, QWidget* parent)
    : QWidget(parent),
      model_(new PlimoModelPriceModel(repository, std::move(item), writable, std::move(now), this)),
      afterChange_(std::move(afterChange)),
      onBusy_(std::move(onBusy))
{
    setObjectName(QStringLiteral("plimo-price-section"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget;
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 14, 0, 14);
    contentLayout_->setSpacing(10);
    section_ = new PlimoFormSection(QStringLiteral("计价规则"), {content_}, this);
    outer->addWidget(section_);

    loadingBox_ = new QWidget;
    auto* loading = new QVBoxLayout(loadingBox_);
    spinner_ = new foundation::AppSpinner;
    spinner_->setFixedSize(24, 24);
    loading->addWidget(spinner_, 0, Qt::AlignCenter);
    loadError_ = errorText(QString(), this);
    loading->addWidget(loadError_);
    retry_ = AppButton::textButton(QStringLiteral("重试"));
    retry_->setObjectName(QStringLiteral("price-retry"));
    retry_->setOnPressed([this] { static_cast<void>(model_->refresh()); });
    loading->addWidget(retry_, 0, Qt::AlignLeft);
    contentLayout_->addWidget(loadingBox_);

    form_ = new QWidget;
    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    form->addWidget(boldText(QStringLiteral("调价")));
    hint_ = secondaryText(QStringLiteral("单价和计量单位使用字符串；免费必须显式填写 \"0\"。"), 13, this);
    form->addWidget(hint_);
    effectiveField_ = new AppTextField;
    effectiveField_->setObjectName(QStringLiteral("price-effective-at"));
    form->addWidget(effectiveField_);
    priceField_ = new AppTextField(AppTextFieldParams{.maxLines = 20});
    priceField_->setObjectName(QStringLiteral("price-config-json"));
    form->addWidget(priceField_);
    revisionError_ = errorText(QString(), this);
    revisionError_->setObjectName(QStringLiteral("price-revision-error"));
    form->addWidget(revisionError_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    back_ = new ActionButton(QStringLiteral("返回"), {});
    back_->setObjectName(QStringLiteral("price-back"));
    submit_ = new ActionButton(QStringLiteral("提交"), {}, ActionButton::Options{.type = QStringLiteral("primary"), .solid = true});
    submit_->setObjectName(QStringLiteral("price-submit"));
    buttons->addWidget(back_);
    buttons->addWidget(submit_);
    form->addLayout(buttons);
    contentLayout_->addWidget(form_);

    // Connected before the first refresh so that a change reported from within refresh() is not
    // missed. The direct syncNow() then sets the starting state without waiting for the event
    // loop.
    connect(model_, &foundation::DisposeGuard::changed, this, &PlimoModelPriceSection::sync);
    static_cast<void>(model_->refresh());
    syncNow();
}

// model_ is a child, deleted by the base destructor after the members here are gone; disposing it
// now happens while they still exist.
PlimoModelPriceSection::~PlimoModelPriceSection()
{
    model_->dispose();
}

// Returns the first message stored for key. The form asks for effectiveAt and price, so a failure
// that validate() reports under another key stays in errors_ without being shown at a field.
std::optional<QString> PlimoModelPriceSection::errorFor(const QString& key) const
{
    for (const auto& [k, message] : errors_) {
        if (k == key) {
            return message;
        }
    }
    return std::nullopt;
}

// Merges redraw requests: submitRevision() asks once after clearing the errors and again through
// setBusy(true), yet one syncNow() runs. Queuing also lets a button finish its callback before
// syncNow() deletes the overview it may belong to.
void PlimoModelPriceSection::sync()
{
    if (syncPending_) {
        return;
    }
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the redraw, so a change raised during syncNow() queues another pass
            // instead of being dropped.
            syncPending_ = false;
            syncNow();
        },
        Qt::QueuedConnection);
}

// light_ holds the look last applied, so palette changes that keep the same look are passed over.
// Both sides are booleans that differ here, so flipping light_ makes it match the current look.
void PlimoModelPriceSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange &&
        foundation::WorkspaceAppearance::isLight(this) != light_) {
        // The overview is rebuilt in the new look; the form's own texts are recoloured.
        light_ = !light_;
        hint_->setStyleSheet(QStringLiteral("color:%1;").arg(rgba(plimoSecondaryText(this))));
        const QString error = QStringLiteral("color:%1;").arg(rgba(AppTheme::of(light_).colors().error));
        loadError_->setStyleSheet(error);
        revisionError_->setStyleSheet(error);
        sync();
    }
}

// Brings the widgets in line with model_, busy_ and errors_. Without data the loading box shows
// the spinner, or the message and retry button once there is an error. With data, revising()
// decides between form and overview, and a general error is left to buildOverview().
void PlimoModelPriceSection::syncNow()
{
    section_->setFootnote(model_->deprecated() ? QStringLiteral("已废弃模型的价格只读。")
                                               : QStringLiteral("人民币计价。调价会新增一版并单独提交，已结算的调用不受影响。"));
    const bool loaded = model_->data().has_value();
    loadingBox_->setVisible(!loaded);
    spinner_->setVisible(!loaded && !model_->error());
    loadError_->setVisible(!loaded && model_->error());
    loadError_->setText(model_->error().value_or(QString()));
    retry_->setVisible(!loaded && model_->error());

    const bool revising = loaded && model_->revising();
    form_->setVisible(revising);
    if (revising) {
        AppTextFieldParams effective;
        effective.initialValue = model_->effectiveText;
        effective.enabled = !busy_;
        effective.decoration.labelText = QStringLiteral("生效时间（北京时间，如 2026-11-05 00:00；留空立即生效）");
        effective.errorText = errorFor(QStringLiteral("effectiveAt"));
        effective.onChanged = [this](const QString& text) {
            model_->effectiveText = text;
            clearInput(QStringLiteral("effectiveAt"));
        };
        effective.onClearError = [this] { clearInput(QStringLiteral("effectiveAt")); };
        effectiveField_->setParams(effective);
        // onChanged has already copied typed text into the model, so during typing both sides
        // agree and the field is left alone. Setting the text on each redraw could disturb the
        // cursor.
        if (effectiveField_->text() != model_->effectiveText) {
            effectiveField_->setText(model_->effectiveText);
        }
        AppTextFieldParams price;
        price.enabled = !busy_;
        price.minLines = 12;
        price.maxLines = 20;
        price.style.font = monospace(13);
        price.decoration.labelText = QStringLiteral("price_config");
        price.errorText = errorFor(QStringLiteral("price"));
        price.onChanged = [this](const QString& text) {
            model_->priceText = text;
            clearInput(QStringLiteral("price"));
        };
        price.onClearError = [this] { clearInput(QStringLiteral("price")); };
        priceField_->setParams(price);
        if (priceField_->text() != model_->priceText) {
            priceField_->setText(model_->priceText);
        }
        revisionError_->setVisible(model_->revisionError().has_value());
        revisionError_->setText(model_->revisionError().value_or(QString()));
        // An empty callback while busy keeps a press from starting anything. The field errors live
        // here, not in the model, so leaving the form clears them separately.
        back_->setOnPressed(busy_ ? std::function<void()>() : [this] {
            errors_.clear();
            model_->stopRevision();
        });
        submit_->setOnPressed(busy_ ? std::function<void()>() : [this] { static_cast<void>(submitRevision()); });
        submit_->setLoading(submitting_);
    }

    // Redraws never run inside a control's own callback (see sync), so the old
    // overview can go at once and no test or shortcut finds it again.
    delete overview_.data();
    // Built anew on each redraw because its buttons fix their callbacks from busy_ at creation.
    // State that must outlast the rebuild, such as which expanders are open, is kept in members.
    if (loaded && !revising) {
        overview_ = buildOverview();
        contentLayout_->addWidget(overview_);
    }
}

QWidget* PlimoModelPriceSection::buildOverview()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("price-overview"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (model_->error()) {
        auto* error = errorText(*model_->error(), this);
        error->setObjectName(QStringLiteral("price-error"));
        column->addWidget(error);
    }
    column->addWidget(versionBlock(QStringLiteral("当前价格"), model_->current(), nullptr));
    if (const auto scheduled = model_->scheduled()) {
        QWidget* action = nullptr;
        if (model_->canCancelSchedule()) {
            auto* cancel = new ActionButton(QStringLiteral("取消预约"),
                                            busy_ ? std::function<void()>() : [this] { static_cast<void>(cancelSchedule()); },
                                            ActionButton::Options{.danger = true});
            cancel->setObjectName(QStringLiteral("price-cancel-schedule"));
            action = cancel;
        }
        column->addWidget(versionBlock(QStringLiteral("预约中"), scheduled, action));
    }
    // A revision can be started only while no version is scheduled; otherwise a note takes the
    // button's place. Users without write access and deprecated models get neither.
    if (model_->canWrite() && !model_->deprecated()) {
        if (!model_->scheduled()) {
            auto* revise = new ActionButton(QStringLiteral("调价"),
                                            busy_ ? std::function<void()>() : [this] { startRevision(); },
                                            ActionButton::Options{.type = QStringLiteral("primary"), .solid = true});
            revise->setObjectName(QStringLiteral("price-revise"));
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            row->addWidget(revise);
            column->addLayout(row);
        } else {
            auto* note = secondaryText(QStringLiteral("已有预约中的价格，取消预约后才能再次调价。"), 13, this);
            note->setObjectName(QStringLiteral("price-schedule-note"));
            column->addWidget(note);
        }
    }
    const auto history = model_->history();
    if (!history.isEmpty()) {
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        for (const auto& version : history) {
            rows->addWidget(versionBlock(QString(), version, nullptr));
        }
        column->addWidget(expander(QStringLiteral("history"),
                                   QStringLiteral("历史版本（") + QString::number(history.size()) + QStringLiteral("）"),
                                   list));
    }
    return box;
}

// History passes an empty title, which leaves the heading out, and no action. A missing version,
// possible for the current price, shows a warning and gets neither rule cards nor JSON.
QWidget* PlimoModelPriceSection::versionBlock(const QString& title, const std::optional<PlimoConfigurationItem>& version,
                                              QWidget* action)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    if (!title.isEmpty()) {
        lines->addWidget(boldText(title));
    }
    if (!version) {
        lines->addWidget(secondaryText(QStringLiteral("未配置价格，新请求将无法计价。"), 13, this));
    } else {
        QString span;
        // A version from 2026-11-05 00:00:00 with a null effective_to reads 2026-11-05 00:00:00 →
        // 持续生效 on its second line. If a value cannot be read, the failure message replaces this
        // text and the block is still built.
        try {
            span = version->name() + QLatin1Char('\n') + plimoInstantLabel(foundation::jsonMember(version->json(), "effective_from")) +
                   QStringLiteral(" → ") + plimoInstantLabel(foundation::jsonMember(version->json(), "effective_to")) +
                   QStringLiteral("（北京时间）");
        } catch (const std::exception& failure) {
            span = foundation::failureMessage(failure);
        }
        lines->addWidget(secondaryText(span, 13, this, true));
    }
    head->addLayout(lines, 1);
    if (action != nullptr) {
        head->addWidget(action, 0, Qt::AlignTop);
    }
    column->addLayout(head);
    if (version) {
        const Json& config = foundation::jsonMember(version->json(), "price_config");
        // A price_config that is not an object is tested itself, so a bare array is read as the
        // rule list. Without an array there are no cards, but the full JSON still follows.
        const Json& rules = config.is_object() ? foundation::jsonMember(config, "rules") : config;
        if (rules.is_array()) {
            for (const Json& rule : rules) {
                column->addWidget(ruleCard(rule));
            }
        }
        auto* json = new QLabel(QString::fromStdString(config.dump(2)));
        json->setFont(monospace(12));
        json->setTextInteractionFlags(Qt::TextSelectableByMouse);
        json->setWordWrap(true);
        column->addWidget(expander(QStringLiteral("json-") + version->id().value(), QStringLiteral("完整计价 JSON"), json));
    }
    return block;
}

// Widgets are added while the JSON is being read, so a FormatFailure midway keeps what is already
// there and appends a dash. If reading the second rate throws it, the key, the conditions and the
// first rate remain.
QWidget* PlimoModelPriceSection::ruleCard(const Json& rule)
{
    QWidget* card = plimoRoundedFill(plimoGroupedBackground, 10);
    card->setObjectName(QStringLiteral("price-rule-card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    try {
        column->addWidget(boldText(foundation::jsonString(rule, "key")));
        const Json& schedule = foundation::jsonMember(rule, "schedule");
        column->addWidget(secondaryText(
            QStringLiteral("适用条件：") + QString::fromStdString(foundation::jsonMember(rule, "when").dump()) +
                QStringLiteral("\n适用时段：") +
                (schedule.is_null() ? QStringLiteral("全天") : QString::fromStdString(schedule.dump())),
            12, this, true));
        for (const Json& rate : foundation::jsonList(foundation::jsonMember(rule, "rates"))) {
            foundation::jsonObject(rate);
            auto* row = new QHBoxLayout;
            QString left = costTypeLabel(jsonValueText(foundation::jsonMember(rate, "cost_type")));
            const Json& modality = foundation::jsonMember(rate, "modality");
            const Json& tool = foundation::jsonMember(rate, "tool_code");
            // modality wins over tool_code unless it is null, and an empty detail adds no
            // separator. INPUT with the modality text image becomes 输入 · image.
            const QString detail = !modality.is_null() ? jsonValueText(modality) : jsonValueText(tool);
            if (!detail.isEmpty()) {
                left += QStringLiteral(" · ") + detail;
            }
            row->addWidget(new QLabel(left));
            row->addStretch(1);
            auto* price = new QLabel(jsonValueText(foundation::jsonMember(rate, "unit_price")) + QStringLiteral(" 元 / ") +
                                     jsonValueText(foundation::jsonMember(rate, "unit_size")) + QLatin1Char(' ') +
                                     jsonValueText(foundation::jsonMember(rate, "unit")));
            price->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(price);
            column->addLayout(row);
        }
    } catch (const foundation::FormatFailure&) {
        column->addWidget(secondaryText(QStringLiteral("—"), 12, this));
    }
    return card;
}

// Puts body under a toggle whose open state is kept in expanded_, so it survives a rebuild of the
// overview. The key must therefore be unique within the overview and the same from one rebuild to
// the next.
QWidget* PlimoModelPriceSection::expander(const QString& key, const QString& title, QWidget* body)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const bool open = expanded_.contains(key);
    auto* toggle = AppButton::textButton((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + title);
    toggle->setObjectName(QStringLiteral("price-expander-") + key);
    column->addWidget(toggle, 0, Qt::AlignLeft);
    column->addWidget(body);
    // Set after the layout has given body a parent; showing a widget without one would open it as
    // a window.
    body->setVisible(open);
    // Updates body and arrow directly, without a sync(). Both captured widgets sit in the same box
    // as this callback and are deleted together with it.
    toggle->setOnPressed([this, key, toggle, body, title] {
        const bool nowOpen = !expanded_.contains(key);
        if (nowOpen) {
            expanded_.insert(key);
        } else {
            expanded_.remove(key);
        }
        body->setVisible(nowOpen);
        toggle->setText((nowOpen ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + title);
    });
    return box;
}

void PlimoModelPriceSection::startRevision()
{
    errors_.clear();
    model_->startRevision();
    sync();
}

// Ending the busy state also resets submitting_, so withPassword() has a single call to make on
// its ways out. onBusy_ passes the new state to the owner.
void PlimoModelPriceSection::setBusy(bool value)
{
    busy_ = value;
    if (!value) {
        submitting_ = false;
    }
    sync();
    if (onBusy_) {
        onBusy_(value);
    }
}

// Runs on each edit of a field, so it asks for a redraw only if an error was really removed.
void PlimoModelPriceSection::clearInput(const QString& key)
{
    const auto before = errors_.size();
    std::erase_if(errors_, [&](const auto& entry) { return entry.first == key; });
    if (errors_.size() != before) {
        sync();
    }
}

// Runs action with the password from the dialog, and turns away a second call while busy_ is set.
// As long as the section exists, busy_ is released when the dialog yields no password, when action
// finishes and when something throws; the exception then travels on to the awaiting method.
QCoro::Task<void> PlimoModelPriceSection::withPassword(Action action)
{
    if (busy_) {
        co_return;
    }
    QPointer<PlimoModelPriceSection> self(this);
    setBusy(true);
    try {
        const auto password = co_await foundation::showAdminPasswordDialog(this);
        if (!self) {
            co_return;
        }
        if (!password || password->isEmpty()) {
            setBusy(false);
            co_return;
        }
        // Set once a password is given, so the submit button shows loading during the request and
        // not while the dialog is open.
        submitting_ = true;
        sync();
        co_await action(*password);
    } catch (...) {
        if (self) {
            setBusy(false);
        }
        throw;
    }
    if (self) {
        setBusy(false);
    }
}

// Validates before asking for the password: a draft with bad fields ends here with its messages in
// errors_, and no dialog appears. A valid one goes on as a finished JSON body.
QCoro::Task<void> PlimoModelPriceSection::submitRevision()
{
    Json body;
    try {
        body = model_->validate();
    } catch (const FieldFailures& failures) {
        errors_ = failures.fields();
        sync();
        co_return;
    }
    errors_.clear();
    sync();
    QPointer<PlimoModelPriceSection> self(this);
    // Captures a QPointer, and if the section is gone returns a task that is already finished, so
    // withPassword() still has something to await. reviseWith() takes its own copy of body, which
    // its coroutine frame keeps during the request.
    co_await withPassword([self, body](QString password) -> QCoro::Task<void> {
        return self ? self->reviseWith(body, std::move(password)) : QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }());
    });
}

// Runs inside withPassword(), so busy_ stays set until afterChange has finished too. When revise()
// returns false nothing is announced here; a form still open shows the model's revisionError().
QCoro::Task<void> PlimoModelPriceSection::reviseWith(Json body, QString password)
{
    QPointer<PlimoModelPriceSection> self(this);
    // Read before body is moved away; it picks the scheduled message over the updated one at the
    // end.
    const bool scheduled = body.contains("effective_from");
    // A local copy, since the section and its afterChange_ may be destroyed while the call is
    // still being awaited.
    auto afterChange = afterChange_;
    const bool stored = co_await model_->revise(std::move(body), std::move(password));
    if (!stored || !self) {
        co_return;
    }
    if (afterChange) {
        co_await afterChange();
    }
    if (self) {
        foundation::AppToast::success(this, scheduled ? QStringLiteral("调价已预约") : QStringLiteral("价格已更新"));
    }
}

QCoro::Task<void> PlimoModelPriceSection::cancelSchedule()
{
    QPointer<PlimoModelPriceSection> self(this);
    co_await withPassword([self](QString password) -> QCoro::Task<void> {
        return self ? self->cancelWith(std::move(password)) : QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }());
    });
}

// Follows reviseWith(), but tests self ahead of the result, because the failure branch reads
// model_, which is deleted along with the section. afterChange runs only after a successful
// cancellation.
QCoro::Task<void> PlimoModelPriceSection::cancelWith(QString password)
{
    QPointer<PlimoModelPriceSection> self(this);
    auto afterChange = afterChange_;
    const bool cancelled = co_await model_->cancelSchedule(std::move(password));
    if (!self) {
        co_return;
    }
    if (!cancelled) {
        // The message sits at the top of the card, often scrolled out of
        // view from the button: say it where the user looks too.
        if (const auto& failure = model_->error()) {
            foundation::AppToast::error(this, *failure);
        }
        co_return;
    }
    if (afterChange) {
        co_await afterChange();
    }
    if (self) {
        foundation::AppToast::success(this, QStringLiteral("预约已取消"));
    }
}

} // namespace projects
