/*
 * Holds a field's text in a QObject and mirrors it to a bound field in both directions. The two
 * directions do not loop, because each side compares before it writes: typed text goes through
 * setText(), and the `changed` that follows finds the field already equal and leaves its caret
 * alone.
 */
#include "foundation/ui/field/text_controller.h"

#include "foundation/ui/field/app_text_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

namespace foundation {

TextController::TextController(QString text, QObject* parent) : QObject(parent), text_(std::move(text)) {}

void TextController::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    emit changed();
}

void bindTextController(AppTextField* field, TextController* controller)
{
    const QPointer<TextController> source(controller);
    const auto follow = [field, source] {
        if (!source || field->text() == source->text()) {
            return;
        }
        field->setText(source->text());
        if (QLineEdit* line = field->lineEdit()) {
            line->setCursorPosition(static_cast<int>(line->text().size()));
        } else if (QPlainTextEdit* multi = field->textEdit()) {
            QTextCursor cursor = multi->textCursor();
            cursor.movePosition(QTextCursor::End);
            multi->setTextCursor(cursor);
        }
    };
    // Run once at binding, so the controller's text wins over whatever the field held before.
    follow();
    QObject::connect(controller, &TextController::changed, field, follow);
    QObject::connect(field, &AppTextField::textEdited, controller, [source](const QString& text) {
        if (source) {
            source->setText(text);
        }
    });
}

} // namespace foundation

#include "moc_text_controller.cpp"
