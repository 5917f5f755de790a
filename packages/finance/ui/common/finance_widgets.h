#pragma once

#include "foundation/ui/field/app_dropdown_field.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace finance {

struct FinanceFlowSummary;
class FinanceViewModel;

// The square picture of a category or flow icon: bytes in memory win over
// the url; without either, or when the picture fails, the receipt outline.
// Pictures are decoded once per device pixel ratio at 64 logical pixels and
// shared by every size shown.
class FlowIcon : public QWidget {
    Q_OBJECT
public:
    explicit FlowIcon(qreal size, QString url = {}, std::optional<QByteArray> bytes = std::nullopt,
                      QWidget* parent = nullptr);

    void sync(qreal size, QString url, std::optional<QByteArray> bytes = std::nullopt);

    // The icon of a flow row: the catalogue's picture of its icon id, else
    // the summary's own icon URL.
    static FlowIcon* record(const FinanceFlowSummary& summary, const FinanceViewModel* model, qreal size,
                            QWidget* parent = nullptr);
    static QString recordUrl(const FinanceFlowSummary& summary, const FinanceViewModel* model);

    qreal iconSize() const noexcept { return size_; }
    const QString& url() const noexcept { return url_; }
    // Whether the fallback shows now (no source, still loading counts as not).
    bool showsFallback() const;
    // The decoded picture drawn now, or a null image.
    QImage picture() const;

    // ceil(ratio × 64): the decode size of every picture.
    static int cachePixels(qreal devicePixelRatio);
    // `source` scaled to fit within pixels × pixels, never enlarged.
    static QImage thumbnail(const QImage& source, int pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString cacheKey() const;
    void request();

    qreal size_;
    QString url_;
    std::optional<QByteArray> bytes_;
};

// A fixed-width drop-down over coded options, optionally with their icons.
class Choice : public QWidget {
    Q_OBJECT
public:
    using Options = std::vector<std::pair<QString, QString>>;  // code → label, in display order
    using IconOf = std::function<QIcon(const QString& code)>;  // a null icon: none

    struct Params {
        std::optional<QString> label;
        std::optional<QString> hint;
        std::optional<QString> value;
        std::function<std::optional<QString>(const std::optional<QString>&)> validator;
        Options options;
        std::function<void(const QString&)> onChanged;
        IconOf iconOf;  // pictures in their own colours, never tinted
    };

    static constexpr int fieldWidth = 155;

    explicit Choice(Params params, QWidget* parent = nullptr);
    void sync(Params params);

    foundation::AppDropdownField<QString>* field() const noexcept { return field_; }
    const QString& fieldKey() const noexcept { return key_; }

private:
    static QString keyOf(const Params& params);
    void build();

    Params params_;
    QString key_;
    QPointer<foundation::AppDropdownField<QString>> field_;
};

// The 16-pixel logo of a payment channel, or null for a code without one.
QWidget* _channelIcon(const QString& channel, const QString& key = {});
// The same logo as an icon (for menu entries and field prefixes); null without one.
QIcon channelLogo(const QString& channel);

// The line glyphs of the finance screens, as masks that buttons tint.
enum class FinanceGlyph { Add, Edit, Delete, ExpandMore, ChevronRight, AccountTree };
QIcon financeGlyph(FinanceGlyph glyph, int side = 18);

} // namespace finance
