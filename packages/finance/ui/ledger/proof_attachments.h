#pragma once

// The entry sheet's proofs section and its related-flow field. Neither keeps
// data of its own: every sync reads the editor's files, parents and flags.

#include "finance/models/finance_flow.h"
#include "finance/models/finance_flow_body.h"
#include "foundation/core/file_pickers.h"
#include "foundation/ui/media/file_preview.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QAbstractButton;

namespace foundation {
class ActionButton;
class AppButton;
class AppTextField;
class TextController;
class FlowLayout;
class InputErrorText;
} // namespace foundation

namespace finance {

class FinanceFlowEditor;
class FlowAutocompleteCore;
class ProofPreviewTile;

// The place of a proof within its kind; re-pick placeholders count.
struct ProofPosition {
    QString kind;  // the kind's label
    int number = 1;

    QString label() const { return kind + u' ' + QString::number(number); }
    QString stem() const { return kind + QString::number(number); }

    friend bool operator==(const ProofPosition&, const ProofPosition&) = default;
};

// The name of a kind in keys: payment, invoice or reimbursement.
QString proofKindName(const FinanceProofKind& kind);

// The preview items of a section, in kind order then list order: one per
// server id, else per local file, the first occurrence winning; files that
// need a re-pick have none.
struct ProofPreviewMap {
    struct Entry {
        FinanceProofFile file;
        bool previewable = false;
    };
    std::vector<Entry> entries;
    std::vector<foundation::FilePreviewItem> items;

    // The entry index of `file`, or -1.
    int indexOf(const FinanceProofFile& file) const;

    static ProofPreviewMap build(FinanceFlowEditor& editor);
};

// One 64 × 64 proof tile with its remove badge.
class ProofTile : public QWidget {
    Q_OBJECT
public:
    struct Params {
        FinanceProofFile file;
        const FinanceProofKind* kind = nullptr;
        ProofPosition position;
        std::function<QString()> title;
        const ProofPreviewMap* previews = nullptr;
        foundation::SaveAppFile save;
        bool existing = false;
        std::function<void()> onRemove;  // none: no badge
    };

    static constexpr int side = 64;
    static constexpr int inset = 8;
    static constexpr int badgeSide = 24;

    explicit ProofTile(Params params, QWidget* parent = nullptr);
    void sync(Params params);

    static QString keyOf(const FinanceProofKind& kind, const FinanceProofFile& file);
    // Whether the face is the preview thumbnail (else the file icon).
    bool showsPreview() const { return preview_ != nullptr; }
    ProofPreviewTile* preview() const { return preview_; }
    QAbstractButton* removeBadge() const { return badge_; }
    QString faceLabel() const;

private:
    void syncFace();

    Params params_;
    QWidget* iconFace_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* caption_ = nullptr;
    QString faceLabel_;
    ProofPreviewTile* preview_ = nullptr;
    QAbstractButton* badge_ = nullptr;
};

// The proofs section: one row per kind with its tiles and upload button.
class ProofAttachments : public QWidget {
    Q_OBJECT
public:
    ProofAttachments(FinanceFlowEditor& editor, std::function<QString()> title, foundation::SaveAppFile save,
                     QWidget* parent = nullptr);

    void sync(const std::optional<QString>& error);
    // Panel and divider colours of the sheet.
    void setColors(const QColor& panel, const QColor& divider);

    const ProofPreviewMap& previews() const { return previews_; }
    QList<ProofTile*> tiles(const FinanceProofKind& kind) const;
    foundation::ActionButton* uploadButton(const FinanceProofKind& kind) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<QString> shownError_;  // what the last sync showed, for a restyle
    bool syncing_ = false;
    struct Row {
        foundation::FlowLayout* run = nullptr;
        QWidget* runBox = nullptr;
        QList<QPointer<ProofTile>> tiles;
        foundation::ActionButton* upload = nullptr;
        QLabel* caption = nullptr;
        QWidget* divider = nullptr;
    };

    std::function<void()> uploadAction(int kind);

    QPointer<FinanceFlowEditor> editor_;
    std::function<QString()> title_;
    foundation::SaveAppFile save_;
    ProofPreviewMap previews_;
    std::array<Row, 3> rows_;
    QLabel* hint_ = nullptr;
    foundation::InputErrorText* error_ = nullptr;
    QColor panel_;
    QColor divider_;
};

// The related-flow field: typed channel numbers and chosen stored flows as
// chips under the input. Enter adds the typed number; Backspace in the empty
// input removes the last chip.
class ParentNumbersField : public QWidget {
    Q_OBJECT
public:
    static inline const QString hintText = QStringLiteral("搜索 ID、渠道交易号或标题，也可手填交易号后回车");

    ParentNumbersField(QString label, foundation::TextController* controller, FinanceFlowEditor& editor,
                       QWidget* parent = nullptr);

    void sync();
    foundation::AppTextField* field() const { return field_; }
    FlowAutocompleteCore* autocomplete() const { return autocomplete_; }
    QList<QWidget*> chips() const;
    // The text a chip shows for a parent.
    static QString chipText(const FinanceRelatedParent& parent);
    static QString chipKey(const FinanceRelatedParent& parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<QList<FinanceRelatedFlowOption>> relatedOptions(QPointer<FinanceFlowEditor> editor, QString text);
    void submitTyped();

    QString label_;
    QPointer<foundation::TextController> controller_;
    QPointer<FinanceFlowEditor> editor_;
    FlowAutocompleteCore* autocomplete_ = nullptr;
    foundation::AppTextField* field_ = nullptr;
    QWidget* chipBox_ = nullptr;
    foundation::FlowLayout* chipRun_ = nullptr;
    QHash<QString, QPointer<QWidget>> chips_;
    QColor themeColor_;
};

} // namespace finance
