#pragma once

#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace projects {

using foundation::DomainId;
using foundation::Json;

// The two kinds of configuration the product keeps, in tab order.
enum class PlimoConfigurationKind { models, chains };

// The segment after "/projects/plimo/".
QString plimoPathSegment(PlimoConfigurationKind kind);
// The kind's tab title.
QString plimoKindLabel(PlimoConfigurationKind kind);

// One model, route chain or price version. Only the id is read up front: the
// rest stays as the server sent it and each getter reads it strictly when
// called, so one odd member spoils only what reads it.
class PlimoConfigurationItem {
public:
    // Fails with the format failure "后端 ID 必须字符串化" for an id that is no string.
    static PlimoConfigurationItem fromJson(const Json& object);

    const DomainId& id() const noexcept { return id_; }
    const Json& json() const noexcept { return *json_; }

    // The string at key, empty when absent or null.
    QString text(std::string_view key) const;
    QString name() const;
    QString status() const;
    QStringList capabilities() const;
    QList<Json> nodes() const;
    QString modelKey() const;
    // Exactly the eight members of a model definition, null where missing.
    Json definition() const;

    friend bool operator==(const PlimoConfigurationItem& a, const PlimoConfigurationItem& b)
    {
        return a.id_ == b.id_ && *a.json_ == *b.json_;
    }

private:
    PlimoConfigurationItem(DomainId id, Json json);

    DomainId id_;
    std::shared_ptr<const Json> json_;
};

using PlimoConfigurationItems = QList<PlimoConfigurationItem>;

struct PlimoConfigurationPage {
    PlimoConfigurationItems items;
    std::int64_t total = 0;
    std::int64_t page = 1;
    std::int64_t pageSize = 0;
    // False when the server cannot publish changes: the list is read-only.
    bool publishingAvailable = false;

    static PlimoConfigurationPage fromJson(const Json& data);
    friend bool operator==(const PlimoConfigurationPage&, const PlimoConfigurationPage&) = default;
};

enum class PlimoConfigurationDeletion { deleted, inUse, failed };

// The text form of a JSON value as a form field shows it: a string as it
// stands, null as empty, anything else as its JSON text.
QString jsonValueText(const Json& value);

} // namespace projects
