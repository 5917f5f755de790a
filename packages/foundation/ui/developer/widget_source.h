#pragma once

// Every widget of our own code may carry the place where it was created, so
// the developer overlay can jump from a picked control to its code. Qt keeps
// no such record, so creation sites record it:
//     auto* button = recordSource(new AppButton(...));
//     auto* field = CORVANE_NEW(AppTextField, parent);

#include <QObject>
#include <QString>

#include <optional>
#include <source_location>

namespace foundation {

struct WidgetSourceLocation {
    QString file;  // a file path (repository-relative in our builds) or a "package:" address
    int line = 0;
    int column = 0;
    QString typeName;
};

void setWidgetSource(QObject* object, const WidgetSourceLocation& location);
std::optional<WidgetSourceLocation> widgetSource(const QObject* object);

template <typename W>
W* recordSource(W* object, std::source_location where = std::source_location::current())
{
    setWidgetSource(object, WidgetSourceLocation{QString::fromUtf8(where.file_name()), static_cast<int>(where.line()),
                                                 static_cast<int>(where.column()),
                                                 QString::fromLatin1(object->metaObject()->className())});
    return object;
}

} // namespace foundation

#define CORVANE_NEW(Type, ...) ::foundation::recordSource(new Type(__VA_ARGS__))
