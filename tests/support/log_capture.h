/*
 * Swaps in a Qt message handler for an object's lifetime and puts the previous one back on
 * destruction. The handler is a plain function, so it finds the object through a static pointer.
 */
#pragma once

// Collects the warnings Qt's log receives while it lives.

#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class WarningCapture {
public:
    WarningCapture() : previous_(qInstallMessageHandler(&WarningCapture::collect)) { active() = this; }
    ~WarningCapture()
    {
        active() = nullptr;
        qInstallMessageHandler(previous_);
    }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    const QStringList& lines() const { return lines_; }

private:
    static WarningCapture*& active()
    {
        static WarningCapture* capture = nullptr;
        return capture;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Messages of other types are dropped, not passed on to the previous handler.
        if (type == QtWarningMsg && active() != nullptr) {
            active()->lines_.append(message);
        }
    }

    QtMessageHandler previous_;
    QStringList lines_;
};

} // namespace testsupport
