#pragma once

// The sweep's accessibility pass: every screen it opens is checked (see
// support/accessibility_check.h) and its tree written beside its pictures
// as <screen>.accessibility.txt. A problem is reported once, under the first
// screen that shows it (the rail is on every page).

#include "support/accessibility_check.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdio>

class AccessibilitySweep {
public:
    explicit AccessibilitySweep(QString folder) : folder_(std::move(folder)) {}

    void visit(QWidget* window, const QString& screen)
    {
        QFile file(QDir(folder_).filePath(screen + QStringLiteral(".accessibility.txt")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(testsupport::accessibilityDump(window).toUtf8());
        }
        for (const testsupport::AccessibilityProblem& problem : testsupport::accessibilityProblems(window)) {
            const QString key = problem.where + QLatin1Char('\n') + problem.what;
            if (!seen_.contains(key)) {
                seen_.insert(key);
                std::fprintf(stderr, "accessibility: %s: %s: %s\n", qPrintable(screen), qPrintable(problem.where),
                             qPrintable(problem.what));
                ++problems_;
            }
        }
    }

    int problems() const { return problems_; }

private:
    QString folder_;
    QSet<QString> seen_;
    int problems_ = 0;
};
