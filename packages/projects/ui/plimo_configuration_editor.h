#pragma once

#include "projects/view_models/plimo_configuration_editor_model.h"
#include "projects/view_models/plimo_configuration_view_model.h"
#include "projects/view_models/plimo_model_price_model.h"

#include "foundation/core/api_failure.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
class AppButton;
class AppDialogHeader;
class AppSwitch;
class AppTextField;
class InputErrorText;
class ResourceBody;
template <class T>
class AppDropdownField;
} // namespace foundation

namespace projects {

class PlimoConfigurationEditor;
class PlimoRouteNodeCard;
class PlimoFormSection;
class PlimoModelPriceSection;

struct PlimoConfigurationEditorState {
    bool readOnly = false;
    bool saving = false;
    bool submitting = false;
    bool priceBusy = false;
    std::optional<QString> message;
    foundation::FieldFailures::Fields errors;

    bool busy() const { return saving || readOnly; }
    std::optional<QString> errorFor(const QString& key) const;
};


// Views or edits a model, creates or edits a route chain.
class PlimoConfigurationEditor : public QWidget {
    Q_OBJECT
public:
    // Fails with the strict reader's format failure for a malformed item.
    PlimoConfigurationEditor(PlimoConfigurationViewModel& list, std::optional<PlimoConfigurationItem> item,
                             PlimoModelPriceModel::Clock now = {}, QWidget* parent = nullptr);
    ~PlimoConfigurationEditor() override;

    const PlimoConfigurationEditorState& state() const noexcept { return state_; }
    PlimoConfigurationEditorModel* editor() const noexcept { return editor_; }
    PlimoModelPriceSection* priceSection() const noexcept { return price_; }
    bool isModel() const { return editor_->kind() == PlimoConfigurationKind::models; }
    const QList<PlimoRouteNodeCard*>& nodeCards() const noexcept { return cardList_; }

    QCoro::Task<void> save();
    void clearField(const QString& key);
    void clearNodeErrors();
    // Redraws once the current event is done: callbacks of the controls
    // being redrawn must not be replaced while they run.
    void sync();

    // A finished drag of a node card from one index to another.
    void nodeDragged(int from, int to);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    QLabel* subtitle_ = nullptr;
    friend class PlimoRouteNodeCard;
    bool closable() const { return !state_.saving && !state_.priceBusy; }
    void syncNow();
    bool syncPending_ = false;
    QWidget* buildForm(const PlimoConfigurationItems& models, QWidget* previous);
    QWidget* buildModelForm();
    QWidget* buildChainForm();
    void syncChain(const PlimoConfigurationItems& models);

    QWidget* rowField(const QString& label, std::function<QString()> text, std::function<void(QString)> onChange,
                      std::optional<QString> errorKey, QString hint = QStringLiteral("未配置"),
                      std::optional<QString> key = std::nullopt);
    QWidget* rowSelect(const QString& label, QString* value);
    QWidget* rowSwitch(const QString& label, QStringList* set, QString member, std::optional<QString> errorKey);

    PlimoConfigurationViewModel& list_;
    QPointer<PlimoConfigurationViewModel> listGuard_;
    std::optional<PlimoConfigurationItem> item_;
    PlimoModelPriceModel::Clock now_;
    PlimoConfigurationEditorModel* editor_;
    PlimoConfigurationEditorState state_;

    foundation::AppDialogHeader* header_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    QLabel* message_ = nullptr;
    foundation::AppButton* saveButton_ = nullptr;
    PlimoModelPriceSection* price_ = nullptr;
    PlimoFormSection* capabilitySection_ = nullptr;
    QList<QWidget*> limitRows_;
    std::vector<std::function<void()>> syncers_;
    QPointer<QWidget> layer_;

    // The time a frame spends making new node cards: the first frame leaves
    // room for the rest of the form, later ones only add cards.
    static constexpr qint64 kFirstCardsMs = 2;
    static constexpr qint64 kMoreCardsMs = 8;
    QTimer moreCards_;
    QVBoxLayout* nodeColumn_ = nullptr;
    QHash<RouteNodeDraft*, PlimoRouteNodeCard*> cards_;
    QList<PlimoRouteNodeCard*> cardList_;
    // Whether the next chain sync must re-sync every card: anything asked for
    // a sync, or the models changed. A long chain's later frames only add cards.
    bool chainSyncAll_ = true;
    PlimoConfigurationItems chainModels_;
    foundation::InputErrorText* routeError_ = nullptr;
    foundation::AppButton* addNode_ = nullptr;
};

} // namespace projects
