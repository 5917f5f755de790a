/*
 * Drives the file dialogs as a user would: a call starts a task, openDialog() finds the
 * QFileDialog it put on screen, the test accepts or rejects it, and runTask() then yields the
 * answer. The order matters, since the task has no answer to give before the dialog is closed.
 */
#include "foundation/ui/picker/native_file_dialogs.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::runTask;

namespace {

QFileDialog* openDialog()
{
    QFileDialog* found = nullptr;
    testsupport::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Hidden dialogs are passed over, so one that was answered earlier but still exists is
            // not taken for the new one. If none appears in time the result stays null, which
            // callers must assert against.
            if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
                found = d;
            }
        }
        return found != nullptr;
    });
    return found;
}

TEST(NativeFileDialogs, OpenOffersTheTypeGroupAndAnswersTheChosenFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png"));
    // The file has to exist on disk, because a dialog in ExistingFiles mode does not accept a
    // missing name.
    QFile(a).open(QIODevice::WriteOnly);
    QWidget window;
    window.show();
    NativeFileDialogs dialogs([&window] { return &window; });

    auto chosen = dialogs.openFiles(imageFileTypes(), true);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JPG, JPEG, PNG (*.jpg *.jpeg *.png)")});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->parentWidget(), &window);
    dialog->setDirectory(dir.path());
    dialog->selectFile(a);
    // QFileDialog makes accept() protected, so the call goes through QDialog, where it is public;
    // being virtual, it still runs the file dialog's own checks.
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(runTask(std::move(chosen)), QStringList{a});

    auto cancelled = dialogs.openFiles(spreadsheetFileTypes(), false);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->reject();
    EXPECT_TRUE(runTask(std::move(cancelled)).isEmpty());
}

TEST(NativeFileDialogs, SaveSuggestsTheNameAndAnswersNoneWhenCancelled)
{
    QTemporaryDir dir;
    QWidget window;
    window.show();
    NativeFileDialogs dialogs([&window] { return &window; });
    const FileTypeGroup pdf{QStringLiteral("PDF"), {QStringLiteral("pdf")}, {}, QStringList{QStringLiteral("application/pdf")}};

    auto saving = dialogs.saveFile(QStringLiteral("凭证.pdf"), pdf);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf)")});
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("凭证.pdf"));
    // The folder is empty, so accepting raises no overwrite question that would hold up the task.
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(runTask(std::move(saving)), dir.filePath(QStringLiteral("凭证.pdf")));

    auto cancelled = dialogs.saveFile(QStringLiteral("x.pdf"), pdf);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_FALSE(runTask(std::move(cancelled)).has_value());
}

} // namespace
