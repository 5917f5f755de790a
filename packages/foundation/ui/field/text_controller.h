#pragma once

// The text of a field held outside the widget, so that a form can read and
// write it while the field is rebuilt, moved or not shown at all. A bound
// AppTextField follows every write (caret at the end) and writes what the user
// types back; listeners of `changed` hear both.
//
//   TextController title;
//   bindTextController(field, &title);
//   title.setText("房租");   // the field shows it, onChanged is not called

#include <QObject>
#include <QString>

namespace foundation {

class AppTextField;

class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString text = {}, QObject* parent = nullptr);

    const QString& text() const noexcept { return text_; }
    // Emits `changed` only when the text differs.
    void setText(const QString& text);
    void clear() { setText(QString()); }

signals:
    void changed();

private:
    QString text_;
};

// Ties `field` to `controller` both ways for as long as both live.
void bindTextController(AppTextField* field, TextController* controller);

} // namespace foundation
