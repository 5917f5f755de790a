/*
 * Each request builds its own QFileDialog, suspends the calling coroutine until it finishes, and
 * copies the selected paths out before releasing it. Open and save share the wait, which watches
 * the dialog through a QPointer because its parent window may delete it meanwhile. Cancelling and
 * losing the window give the caller the same empty answer.
 */
#include "foundation/ui/picker/native_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

#include <qcoro/qcorosignal.h>


namespace foundation {

namespace {

// Shows the dialog and waits for its answer; false when cancelled or when
// the dialog went away with its window.
QCoro::Task<bool> accepted(QPointer<QFileDialog> dialog)
{
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The pointer is tested again, as the dialog may have died during the wait.
    co_return dialog && result == QDialog::Accepted;
}

} // namespace

NativeFileDialogs::NativeFileDialogs(std::function<QWidget*()> window) : window_(std::move(window)) {}

QString NativeFileDialogs::nameFilter(const FileTypeGroup& types)
{
    QStringList patterns;
    for (const QString& extension : types.extensions) {
        // Extensions come without a dot: "png" becomes "*.png", but ".png" would become "*..png".
        patterns << QStringLiteral("*.") + extension;
    }
    return types.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QStringList> NativeFileDialogs::openFiles(FileTypeGroup types, bool multiple)
{
    // The active window stands in only when no function was given; a null answer leaves the dialog
    // without a parent.
    QPointer<QFileDialog> dialog = new QFileDialog(window_ ? window_() : QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(types));
    const bool ok = co_await accepted(dialog);
    if (!dialog) {
        co_return QStringList();  // gone with its window
    }
    const QStringList chosen = ok ? dialog->selectedFiles() : QStringList();
    // Deferred, since this may be running inside the dialog's own finished signal.
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::saveFile(QString suggestedName, FileTypeGroup types)
{
    QPointer<QFileDialog> dialog = new QFileDialog(window_ ? window_() : QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user name a file that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter(types));
    dialog->selectFile(suggestedName);
    const bool ok = co_await accepted(dialog);
    if (!dialog) {
        co_return std::nullopt;
    }
    const QStringList chosen = ok ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    if (chosen.isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen.front();
}

} // namespace foundation
