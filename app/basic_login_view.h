#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class SessionViewModel;

// A plain sign-in form over the session: account, then password.
class BasicLoginView final : public QWidget {
    Q_OBJECT
public:
    explicit BasicLoginView(SessionViewModel& session, QWidget* parent = nullptr);

private:
    void sync();
    void submit();

    SessionViewModel& session_;
    QLineEdit* account_;
    QLineEdit* password_;
    QPushButton* submit_;
    QLabel* status_;
    bool notified_ = false;
};

} // namespace app
