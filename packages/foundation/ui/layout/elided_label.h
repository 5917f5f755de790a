#pragma once

#include <QLabel>

namespace foundation {

// A one-line label that cuts its text with an ellipsis to the width it gets;
// the full text stays its accessible name.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    QString full_;
};

} // namespace foundation
