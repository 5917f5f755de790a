/*
 * Stores a creation place on a QObject as four dynamic properties and reads it back, so objects
 * need no common base class or separate registry.
 */
#include "foundation/ui/developer/widget_source.h"

#include <QVariant>

namespace foundation {

namespace {
constexpr const char* kFile = "corvane.source.file";
constexpr const char* kLine = "corvane.source.line";
constexpr const char* kColumn = "corvane.source.column";
constexpr const char* kType = "corvane.source.type";
} // namespace

void setWidgetSource(QObject* object, const WidgetSourceLocation& location)
{
    if (object == nullptr) {
        return;
    }
    object->setProperty(kFile, location.file);
    object->setProperty(kLine, location.line);
    object->setProperty(kColumn, location.column);
    object->setProperty(kType, location.typeName);
}

std::optional<WidgetSourceLocation> widgetSource(const QObject* object)
{
    if (object == nullptr) {
        return std::nullopt;
    }
    const QVariant file = object->property(kFile);
    // The file property alone decides whether a record exists. An empty file string still counts
    // as one, since only a property that was never set gives an invalid variant.
    if (!file.isValid()) {
        return std::nullopt;
    }
    return WidgetSourceLocation{file.toString(), object->property(kLine).toInt(), object->property(kColumn).toInt(),
                                object->property(kType).toString()};
}

} // namespace foundation
