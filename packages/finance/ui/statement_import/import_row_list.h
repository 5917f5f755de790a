#pragma once

#include <QListView>
#include <QStringList>

class QStringListModel;

namespace finance {

// A bordered list of row labels, one line each, whose lines can be selected
// (Ctrl+A for all) and copied (Ctrl+C). One view, however many rows: a plan
// may hold 10,000 issues.
class ImportRowList final : public QListView {
    Q_OBJECT
public:
    explicit ImportRowList(QWidget* parent = nullptr);

    // Sets the lines only when they changed, so selection and scroll survive a re-sync.
    void setTexts(const QStringList& texts);
    QStringList texts() const;
    // The selected lines joined by line breaks (all lines when none is selected).
    QString selectedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void restyle();

    QStringListModel* model_;
};

} // namespace finance
