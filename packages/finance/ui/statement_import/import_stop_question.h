#pragma once

#include "finance/view_models/statement_import/finance_import_view_model.h"

#include <QPointer>
#include <QWidget>

namespace finance {

// The question before a running import is stopped; true stops it. It closes
// itself with false once the import finishes while it is open.
class ImportStopQuestion final : public QWidget {
    Q_OBJECT
public:
    explicit ImportStopQuestion(FinanceImportViewModel* model, QWidget* parent = nullptr);

private:
    QPointer<FinanceImportViewModel> model_;
    bool closing_ = false;
};

} // namespace finance
