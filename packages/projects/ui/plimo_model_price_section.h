/*
 * Declares the price card widget, which holds a view model and reports outward through two
 * callbacks given at construction. Each price action is split in two: a public coroutine without a
 * password and a private half that takes one, the shape withPassword() accepts as an Action once
 * the body is bound. Redraws are split as well, into sync() for outside callers and a private
 * syncNow().
 */
#pragma once

#include "projects/view_models/plimo_model_price_model.h"

#include "foundation/core/api_failure.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace foundation {
class AppButton;
class AppTextField;
class AppSpinner;
} // namespace foundation

namespace projects {

class PlimoFormSection;

// "持续生效" for null; otherwise the instant in Beijing time, to the second.
QString plimoInstantLabel(const Json& value);

// The price card of the model editor: the versions in force, scheduled and
// past, the revision form, and the two password-confirmed price actions.
class PlimoModelPriceSection : public QWidget {
    Q_OBJECT
public:
    using AfterChange = std::function<QCoro::Task<void>()>;
    using OnBusy = std::function<void(bool)>;
    using Action = std::function<QCoro::Task<void>(QString password)>;

    // The repository comes by reference and has to outlive whatever keeps that reference; the item
    // and the callbacks are taken by value.
    PlimoModelPriceSection(PlimoConfigurationRepository& repository, PlimoConfigurationItem item, bool writable,
                           AfterChange afterChange, OnBusy onBusy, PlimoModelPriceModel::Clock now = {},
                           QWidget* parent = nullptr);
    ~PlimoModelPriceSection() override;

    PlimoModelPriceModel* model() const noexcept { return model_; }
    bool busy() const noexcept { return busy_; }
    bool submitting() const noexcept { return submitting_; }
    const foundation::FieldFailures::Fields& errors() const noexcept { return errors_; }

    void startRevision();
    QCoro::Task<void> submitRevision();
    QCoro::Task<void> cancelSchedule();
    // The password travels as an argument to the action; no field of this class stores it.
    QCoro::Task<void> withPassword(Action action);
    void setBusy(bool value);
    void clearInput(const QString& key);

    // Redraws once the current event is done (see PlimoConfigurationEditor::sync).
    void sync();

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncNow();
    QLabel* hint_ = nullptr;
    bool light_ = true;
    bool syncPending_ = false;
    std::optional<QString> errorFor(const QString& key) const;
    QWidget* buildOverview();
    QWidget* versionBlock(const QString& title, const std::optional<PlimoConfigurationItem>& version,
                          QWidget* action);
    QWidget* ruleCard(const Json& rule);
    QWidget* expander(const QString& key, const QString& title, QWidget* body);
    // Both arguments are taken by value because a coroutine can resume after its caller's own
    // variables are gone.
    QCoro::Task<void> reviseWith(Json body, QString password);
    QCoro::Task<void> cancelWith(QString password);

    PlimoModelPriceModel* model_;
    AfterChange afterChange_;
    OnBusy onBusy_;
    bool busy_ = false;
    bool submitting_ = false;
    foundation::FieldFailures::Fields errors_;
    QSet<QString> expanded_;

    // The pointers from here to submit_ have no initialiser, so the constructor has to set them
    // before anything reads them.
    PlimoFormSection* section_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    QWidget* loadingBox_;
    foundation::AppSpinner* spinner_;
    QLabel* loadError_;
    foundation::AppButton* retry_;
    QWidget* form_;
    foundation::AppTextField* effectiveField_;
    foundation::AppTextField* priceField_;
    QLabel* revisionError_;
    foundation::AppButton* back_;
    foundation::AppButton* submit_;
    // QPointer turns null by itself when the widget is destroyed, unlike the raw pointers above.
    QPointer<QWidget> overview_;
};

} // namespace projects
