#pragma once

#include "foundation/core/file_pickers.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace foundation {

// The open and save dialogs over QFileDialog, shown window-modal over the
// current window and awaited without a nested event loop.
class NativeFileDialogs final : public FileDialogs {
public:
    // window answers the widget the dialogs open over (may answer null).
    explicit NativeFileDialogs(std::function<QWidget*()> window = {});

    QCoro::Task<QStringList> openFiles(FileTypeGroup types, bool multiple) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, FileTypeGroup types) override;

    // "JPG, JPEG, PNG (*.jpg *.jpeg *.png)"
    static QString nameFilter(const FileTypeGroup& types);

private:
    std::function<QWidget*()> window_;
};

} // namespace foundation
