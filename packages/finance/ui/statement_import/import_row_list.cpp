/*
 * Shows lines of text in a read-only list and copies the selected ones, or all when none is
 * selected. The key handler and the context menu both take their text from selectedText(), so they
 * copy the same lines in the same order. Tooltips appear just for lines that are cut, and the look
 * is rebuilt from the theme colours on a palette change.
 */
#include "finance/ui/statement_import/import_row_list.h"

#include "finance/ui/statement_import/import_style.h"

#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QHelpEvent>
#include <QStringListModel>
#include <QToolTip>

#include <algorithm>

namespace finance {

using foundation::AppTheme;
using import_style::setSheet;

ImportRowList::ImportRowList(QWidget* parent) : QListView(parent), model_(new QStringListModel(this))
{
    setModel(model_);
    // Lets the view measure one row and reuse its size, which keeps long lists quick to lay out.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A line wider than the list is cut with an ellipsis; its tooltip shows it whole.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setFont(AppTheme::font(13));
    setSpacing(0);
    restyle();
}

void ImportRowList::setTexts(const QStringList& texts)
{
    if (model_->stringList() != texts) {
        model_->setStringList(texts);
    }
}

QStringList ImportRowList::texts() const { return model_->stringList(); }

QString ImportRowList::selectedText() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return texts().join(u'\n');
    }
    // The selection need not come in row order: picking row 5 and then row 2 must still copy row 2
    // first.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows) {
        lines.append(row.data().toString());
    }
    return lines.join(u'\n');
}

void ImportRowList::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, whose own copy takes the current item alone and would lose
    // the other selected lines.
    if (event->matches(QKeySequence::Copy)) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(selectedText());
        }
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ImportRowList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("复制"), this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(selectedText());
        }
    });
    menu.addAction(QStringLiteral("全选"), this, [this] { selectAll(); });
    // exec() returns once the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

// Tooltip requests arrive at the viewport, so help->pos() already fits indexAt() and visualRect().
bool ImportRowList::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QListView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? index.data().toString() : QString();
    const QRect line = visualRect(index);
    // The 8 px are the item's left and right padding of 4 px from restyle(). A text of 300 px in a
    // line of 305 needs 308, so it is cut and gets a tip. Over empty space the text is empty and
    // an open tip is hidden.
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) + 8 <= line.width()) {
        QToolTip::hideText();
        return true;
    }
    // Shown above the line, so that it never lies over the buttons under the
    // list (the import's question) on the pointer's way to them.
    const int tipHeight = fontMetrics().height() + 12;
    const QPoint above = viewport()->mapToGlobal(QPoint(help->pos().x(), line.top() - tipHeight - 16));
    // Passing the line's rectangle makes the tip vanish when the pointer leaves that line.
    QToolTip::showText(above, text, viewport(), line);
    return true;
}

void ImportRowList::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    // A new sheet can itself change the palette and bring this event back; setSheet() skips an
    // equal sheet, which ends the round.
    if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

void ImportRowList::restyle()
{
    const auto colors = foundation::kitColors(this);
    // The colours are written out with their alpha, so they are fixed until the next restyle().
    const QString sheet =
        QStringLiteral("QListView { border: 1px solid %1; border-radius: 8px; background: %2; color: %3; padding: 6px 4px; }"
                       "QListView::item { padding: 0px 4px; min-height: 20px; }")
            .arg(colors.outline.name(QColor::HexArgb), colors.surface.name(QColor::HexArgb),
                 colors.text.name(QColor::HexArgb));
    setSheet(this, sheet);
}

} // namespace finance
