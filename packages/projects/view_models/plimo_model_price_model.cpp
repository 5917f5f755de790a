/*
 * Shows the price versions of one model and prepares, checks and sends a new one. startRevision
 * fills the text fields from the enabled version or a template, validate turns the edited text
 * into a request body or throws all field messages together, and revise sends that body. The
 * version lists are not stored: current, scheduled and history filter the loaded data by status on
 * every call. A server refusal is kept as revisionError_ and leaves the revision open, so the
 * typed text is not lost.
 */
#include "projects/view_models/plimo_model_price_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include <QDate>
#include <QPointer>
#include <QRegularExpression>

#include <chrono>
#include <memory>

namespace projects {

using foundation::ApiFailure;
using foundation::AppTime;
using foundation::FieldFailures;
using foundation::FormatFailure;
using foundation::jsonMember;

namespace {

// A status that cannot be read becomes an empty text, which matches none of the names compared
// below. One malformed version is thus left out of the filters instead of making them throw.
QString statusOf(const PlimoConfigurationItem& item)
{
    try {
        return item.status();
    } catch (const FormatFailure&) {
        return {};
    }
}

// Answers the first problem found, or none. The checks run from the outside in: JSON syntax,
// object, rules, rates, and unit prices last.
std::optional<QString> priceProblem(const QString& text)
{
    Json config;
    try {
        config = Json::parse(text.toStdString());
    } catch (const Json::parse_error&) {
        return QStringLiteral("价格配置必须为合法的 JSON 对象");
    }
    if (!config.is_object()) {
        return QStringLiteral("价格配置必须为合法的 JSON 对象");
    }
    // Up to 16 integer digits without a leading zero, then optionally a point and 1 to 12
    // decimals. "0", "0.5" and "1234.50" match; "01", ".5", "1." and "-1" do not.
    static const QRegularExpression unitPrice(QStringLiteral("^(0|[1-9][0-9]{0,15})(\\.[0-9]{1,12})?$"));
    try {
        const Json& rulesMember = jsonMember(config, "rules");
        if (rulesMember.is_null() || (rulesMember.is_array() && rulesMember.empty())) {
            return QStringLiteral("至少配置一条计价规则");
        }
        const Json rules = foundation::jsonList(rulesMember);
        for (const Json& rule : rules) {
            const Json& ratesMember = jsonMember(rule, "rates");
            if (ratesMember.is_null() || (ratesMember.is_array() && ratesMember.empty())) {
                return QStringLiteral("每条规则至少需要一个费率");
            }
            // Called for its check alone; the result is dropped, and a FormatFailure ends up in
            // the handler below.
            foundation::jsonList(ratesMember);
        }
        // A second pass, so every rule is known to have rates before any price is judged. It also
        // makes rule["rates"] valid here: on a const Json, operator[] must not be given a missing
        // key.
        for (const Json& rule : rules) {
            for (const Json& rate : rule["rates"]) {
                const Json& price = jsonMember(rate, "unit_price");
                // A JSON number such as 0.5 is refused; the price has to be written as the string
                // "0.5". The type test comes first because get<std::string>() throws on any other
                // type, and that exception is not caught here.
                if (!price.is_string() ||
                    !unitPrice.match(QString::fromStdString(price.get<std::string>())).hasMatch()) {
                    return QStringLiteral("每项单价必须显式填写十进制字符串；免费请填写 \"0\"");
                }
            }
        }
    } catch (const FormatFailure& failure) {
        // A member of the wrong kind: say so under the field, send nothing.
        return failure.message();
    }
    return std::nullopt;
}

} // namespace

// An empty clock falls back to the system clock, cut to microseconds. Passing one lets the caller
// decide what validate takes as the current time.
PlimoModelPriceModel::PlimoModelPriceModel(PlimoConfigurationRepository& repository, PlimoConfigurationItem model,
                                           bool canWrite, Clock now, QObject* parent)
    : ResourceViewModel(parent),
      repository_(repository),
      model_(std::move(model)),
      canWrite_(canWrite),
      now_(now ? std::move(now) : Clock([] {
          return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
      }))
{
}

QCoro::Task<PlimoConfigurationItems> PlimoModelPriceModel::fetch()
{
    co_return co_await repository_.modelPrices(model_.id());
}

// Empty until data has loaded, so current, scheduled and history then find nothing.
PlimoConfigurationItems PlimoModelPriceModel::versions() const
{
    return data().value_or(PlimoConfigurationItems{});
}

// If several versions share the status, the first in loaded order wins. The result is a copy and
// does not follow a later reload.
std::optional<PlimoConfigurationItem> PlimoModelPriceModel::firstWithStatus(const char* status) const
{
    for (const PlimoConfigurationItem& version : versions()) {
        if (statusOf(version) == QLatin1String(status)) {
            return version;
        }
    }
    return std::nullopt;
}

std::optional<PlimoConfigurationItem> PlimoModelPriceModel::current() const
{
    return firstWithStatus("ENABLED");
}

std::optional<PlimoConfigurationItem> PlimoModelPriceModel::scheduled() const
{
    return firstWithStatus("SCHEDULED");
}

PlimoConfigurationItems PlimoModelPriceModel::history() const
{
    PlimoConfigurationItems out;
    for (const PlimoConfigurationItem& version : versions()) {
        if (statusOf(version) == QLatin1String("DISABLED")) {
            out.append(version);
        }
    }
    return out;
}

bool PlimoModelPriceModel::deprecated() const
{
    return statusOf(model_) == QLatin1String("DEPRECATED");
}

// Loaded data is required because scheduled() is also empty before the first load and would
// wrongly read as "nothing planned". A version already scheduled has to be cancelled before
// another revision can start.
bool PlimoModelPriceModel::canRevise() const
{
    return canWrite_ && data().has_value() && !deprecated() && !scheduled();
}

bool PlimoModelPriceModel::canCancelSchedule() const
{
    return canWrite_ && scheduled().has_value();
}

Json PlimoModelPriceModel::priceTemplate() const
{
    const Json& capabilities = jsonMember(model_.json(), "capabilities");
    Json when = Json::object();
    // The rule starts out covering the model's own capabilities; anything but an array there gives
    // an empty list.
    when["capability"] = capabilities.is_array() ? capabilities : Json::array();
    when["service_tier"] = Json::array({"STANDARD"});
    Json rates = Json::array();
    for (const char* costType : {"INPUT", "CACHE_READ", "OUTPUT"}) {
        Json rate = Json::object();
        // The key is the cost type in lower case, so "CACHE_READ" gets the key "cache_read".
        rate["key"] = QString::fromLatin1(costType).toLower().toStdString();
        rate["cost_type"] = costType;
        rate["unit"] = "TOKEN";
        rate["modality"] = "ALL";
        rate["unit_size"] = "1000000";
        rate["unit_price"] = "";
        rates.push_back(std::move(rate));
    }
    Json rule = Json::object();
    rule["key"] = "standard";
    rule["when"] = std::move(when);
    rule["schedule"] = nullptr;
    rule["rates"] = std::move(rates);
    Json config = Json::object();
    config["calendar_valid_through"] = nullptr;
    config["rules"] = Json::array({std::move(rule)});
    return config;
}

void PlimoModelPriceModel::startRevision()
{
    if (!canRevise()) {
        return;
    }
    // The template is only the fallback: an enabled version with a price_config that is not null
    // replaces it, so the user edits the prices now in force.
    Json start = priceTemplate();
    if (const auto version = current()) {
        const Json& config = jsonMember(version->json(), "price_config");
        if (!config.is_null()) {
            start = config;
        }
    }
    priceText = QString::fromStdString(start.dump(2));
    effectiveText.clear();
    revisionError_.reset();
    revising_ = true;
    // Notified last, so listeners read the new text, the cleared error and the open state
    // together.
    notifyListeners();
}

void PlimoModelPriceModel::stopRevision()
{
    revising_ = false;
    revisionError_.reset();
    notifyListeners();
}

// Problems of both fields are gathered before throwing, so the user sees them at once. A blank
// effective time is no error; the body then has no effective_from.
Json PlimoModelPriceModel::validate() const
{
    FieldFailures::Fields errors;
    if (const auto problem = priceProblem(priceText)) {
        errors.emplace_back(QStringLiteral("price"), *problem);
    }
    std::optional<QString> effectiveFrom;
    const QString effective = effectiveText.trimmed();
    if (!effective.isEmpty()) {
        // Checks the shape only. "2026-02-30 08:00" matches and is turned down by QDate::isValid
        // below, and "2026-11-05 24:00" by the hour test.
        static const QRegularExpression format(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2})$"));
        const auto match = format.match(effective);
        if (!match.hasMatch()) {
            errors.emplace_back(QStringLiteral("effectiveAt"), QStringLiteral("生效时间格式应为 2026-11-05 00:00"));
        } else {
            foundation::WallTime wall;
            wall.year = match.captured(1).toInt();
            wall.month = match.captured(2).toInt();
            wall.day = match.captured(3).toInt();
            wall.hour = match.captured(4).toInt();
            wall.minute = match.captured(5).toInt();
            if (!QDate::isValid(wall.year, wall.month, wall.day) || wall.hour > 23 || wall.minute > 59) {
                errors.emplace_back(QStringLiteral("effectiveAt"), QStringLiteral("生效时间不是有效的日期"));
            } else {
                try {
                    const foundation::Instant at = AppTime::fromWallTime(wall, AppTime::businessZone);
                    // The typed time is read in the business zone, whatever the user's own zone
                    // is. A time equal to now is refused too, as it must lie strictly ahead.
                    if (at <= now_()) {
                        errors.emplace_back(QStringLiteral("effectiveAt"),
                                            QStringLiteral("生效时间必须晚于当前时间"));
                    } else {
                        effectiveFrom = AppTime::toApi(at);
                    }
                } catch (const FormatFailure& failure) {
                    // A wall time that the zone skipped or repeated.
                    errors.emplace_back(QStringLiteral("effectiveAt"), failure.message());
                }
            }
        }
    }
    if (!errors.empty()) {
        throw FieldFailures(std::move(errors));
    }
    const auto active = current();
    Json body = Json::object();
    body["timezone"] = active ? active->text("timezone").toStdString() : AppTime::businessZone.toStdString();
    // Cannot fail at this point: priceProblem has parsed the same text, and a syntax error would
    // already have thrown above.
    body["price_config"] = Json::parse(priceText.toStdString());
    // Names the version this revision expects to find active. It is null when no version is
    // enabled, and also when the enabled one already has an effective_to.
    body["expected_active_price_id"] =
        active && jsonMember(active->json(), "effective_to").is_null() ? active->id().toJson() : Json(nullptr);
    if (effectiveFrom) {
        body["effective_from"] = effectiveFrom->toStdString();
    }
    return body;
}

QCoro::Task<bool> PlimoModelPriceModel::revise(Json body, QString password)
{
    // reviseAction swallows an API refusal and leaves its message here, so mutate can report
    // success although the price was refused. Both values are needed to judge the outcome.
    auto kept = std::make_shared<std::optional<QString>>();
    auto* repository = &repository_;
    const DomainId modelId = model_.id();
    auto action = [kept, repository, modelId, body = std::move(body), password]() {
        return reviseAction(kept, repository, modelId, body, password);
    };
    QPointer<PlimoModelPriceModel> self(this);
    const bool succeeded = co_await mutate(action);
    // The pointer is tested before disposed(), since calling a member is only valid while the
    // object exists.
    if (!self || disposed()) {
        co_return false;
    }
    // Assigned in every case, so an attempt without a refusal also clears the message of an
    // earlier one.
    revisionError_ = *kept;
    if (succeeded && !*kept) {
        revising_ = false;
    }
    notifyListeners();
    co_return succeeded && !*kept;
}

// Only ApiFailure is turned into a message; other exceptions pass through to mutate.
QCoro::Task<void> PlimoModelPriceModel::reviseAction(std::shared_ptr<std::optional<QString>> kept,
                                                     PlimoConfigurationRepository* repository, DomainId modelId,
                                                     Json body, QString password)
{
    try {
        co_await repository->revisePrice(modelId, std::move(body), std::move(password));
    } catch (const ApiFailure& failure) {
        // Reloaded all the same: the server may have moved on meanwhile.
        *kept = failure.message();
    }
}

QCoro::Task<bool> PlimoModelPriceModel::cancelSchedule(QString password)
{
    // The id is fixed before the request starts, so a reload in between cannot change which price
    // is cancelled. With nothing scheduled the answer is false and no request is sent.
    const auto pending = scheduled();
    if (!pending) {
        co_return false;
    }
    auto* repository = &repository_;
    const DomainId priceId = pending->id();
    co_return co_await mutate(
        [repository, priceId, password]() { return repository->cancelScheduledPrice(priceId, password); });
}

} // namespace projects
