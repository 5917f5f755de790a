#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace finance {

struct XlsxChoice {
    bool allowBlank = false;
    QStringList labels;
};

struct XlsxSheet {
    QString name;
    std::vector<QStringList> rows;  // the first row is the header
    double columnWidth = 20;
    std::vector<std::pair<int, XlsxChoice>> choices;  // zero-based column → drop-down list, in this order
};

// A minimal .xlsx package of inline-string cells: a bold frozen header, one
// width for all used columns and list validations on chosen columns.
QByteArray writeXlsx(const std::vector<XlsxSheet>& sheets);

// 1 → A, 26 → Z, 27 → AA.
QString columnLetters(qint64 number);

} // namespace finance
