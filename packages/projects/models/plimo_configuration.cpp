/*
 * Turns the server's JSON into items and pages and reads single members back out on request. An
 * item takes its id at creation and keeps the whole object; its getters parse that object anew on
 * each call, so a malformed member throws from the getter that needs it. Loading a page builds its
 * items one by one, and an element whose id is refused fails the whole page.
 */
#include "projects/models/plimo_configuration.h"

#include "foundation/core/format_failure.h"

namespace projects {

using foundation::jsonBool;
using foundation::jsonInt;
using foundation::jsonList;
using foundation::jsonMember;
using foundation::jsonObject;
using foundation::jsonOptionalString;

QString plimoPathSegment(PlimoConfigurationKind kind)
{
    return kind == PlimoConfigurationKind::models ? QStringLiteral("models") : QStringLiteral("route-chains");
}

QString plimoKindLabel(PlimoConfigurationKind kind)
{
    return kind == PlimoConfigurationKind::models ? QStringLiteral("模型配置") : QStringLiteral("降级链配置");
}

// The JSON is shared and const: copies of an item point to the same object, and none can change it
// for another.
PlimoConfigurationItem::PlimoConfigurationItem(DomainId id, Json json)
    : id_(std::move(id)), json_(std::make_shared<const Json>(std::move(json)))
{
}

PlimoConfigurationItem PlimoConfigurationItem::fromJson(const Json& object)
{
    const Json copy = jsonObject(object);
    return PlimoConfigurationItem(DomainId::fromJson(jsonMember(copy, "id")), copy);
}

QString PlimoConfigurationItem::text(std::string_view key) const
{
    return jsonOptionalString(*json_, key).value_or(QString());
}

// A model shows its model_name. An item where that is absent, null or empty, such as a chain,
// falls back to name.
QString PlimoConfigurationItem::name() const
{
    const QString modelName = text("model_name");
    return modelName.isEmpty() ? text("name") : modelName;
}

QString PlimoConfigurationItem::status() const
{
    return text("status");
}

QStringList PlimoConfigurationItem::capabilities() const
{
    const Json list = jsonList(jsonMember(*json_, "capabilities"));
    QStringList out;
    for (const Json& element : list) {
        // One wrong element fails the whole list: ["CHAT", 1] throws and does not come back as
        // ["CHAT"].
        if (!element.is_string()) {
            throw foundation::FormatFailure(QStringLiteral("接口字段 capabilities 必须为字符串列表"));
        }
        out.append(QString::fromStdString(element.get<std::string>()));
    }
    return out;
}

QList<Json> PlimoConfigurationItem::nodes() const
{
    const Json list = jsonList(jsonMember(*json_, "route_plan"));
    QList<Json> out;
    for (const Json& element : list) {
        out.append(jsonObject(element));
    }
    return out;
}

// The provider openai and the model gpt-4o give "openai/gpt-4o". Missing parts read as empty, so
// an item with neither gives "/".
QString PlimoConfigurationItem::modelKey() const
{
    return text("provider") + QLatin1Char('/') + text("model_id");
}

Json PlimoConfigurationItem::definition() const
{
    // This is also the member order of the result, since Json keeps insertion order; it matters
    // wherever dumps are compared.
    static constexpr const char* keys[] = {"provider",   "model_id",   "model_name", "capabilities",
                                           "reasoning",  "web_search", "attachment", "status"};
    Json out = Json::object();
    for (const char* key : keys) {
        out[key] = jsonMember(*json_, key);
    }
    return out;
}

PlimoConfigurationPage PlimoConfigurationPage::fromJson(const Json& data)
{
    const Json object = jsonObject(data);
    PlimoConfigurationPage page;
    for (const Json& element : jsonList(jsonMember(object, "items"))) {
        page.items.append(PlimoConfigurationItem::fromJson(element));
    }
    // Counts matches over all pages, so it can exceed the items held here: 250 in total with 100
    // on the page.
    page.total = jsonInt(object, "total");
    page.page = jsonInt(object, "page");
    page.pageSize = jsonInt(object, "page_size");
    page.publishingAvailable = jsonBool(object, "publishing_available");
    return page;
}

QString jsonValueText(const Json& value)
{
    if (value.is_null()) {
        return {};
    }
    // Handled before dump, which would put quotes around the string.
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

} // namespace projects
