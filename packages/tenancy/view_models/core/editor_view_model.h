#pragma once

#include "foundation/core/dispose_guard.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tenancy {

// The entered texts of a form, by field key, in field order.
using EditorValues = QList<QPair<QString, QString>>;
QString editorValue(const EditorValues& values, const QString& key);

enum class EditorOperation { action, save };

// The state of one form: one operation at a time, its failure either as
// messages under single fields (FieldFailures) or as one general message.
// After disposal nothing changes and late results are dropped.
class EditorViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<void>(EditorValues values)>;
    using Action = std::function<QCoro::Task<void>()>;

    explicit EditorViewModel(Submit onSubmit, QObject* parent = nullptr);

    std::optional<EditorOperation> operation() const noexcept { return operation_; }
    bool busy() const noexcept { return operation_.has_value(); }
    const std::optional<QString>& error() const noexcept { return error_; }
    const QHash<QString, QString>& fieldErrors() const noexcept { return fieldErrors_; }

    // The keys the form shows. Field failures that name none of them would
    // show nothing at all, so their message becomes the general error.
    void setFieldKeys(QSet<QString> keys) { fieldKeys_ = std::move(keys); }

    // Whether the operation completed; false at once while another one runs.
    QCoro::Task<bool> submit(EditorValues values);
    QCoro::Task<bool> runAction(Action action);

    void clearField(const QString& key);
    void clearError();

private:
    QCoro::Task<bool> run(EditorOperation operation, Action action);

    Submit onSubmit_;
    std::optional<EditorOperation> operation_;
    std::optional<QString> error_;
    QHash<QString, QString> fieldErrors_;
    QSet<QString> fieldKeys_;
};

} // namespace tenancy
