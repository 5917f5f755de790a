#include "foundation/core/mobile_number_rule.h"

#include "foundation/core/loadable_library.h"

#include <QLibrary>

namespace foundation {

namespace {

MobileNumberRule installed = nullptr;

MobileNumberRule loadRule()
{
    static const MobileNumberRule loaded = [] () -> MobileNumberRule {
        const QString path = loadableLibraryPath(QString::fromLatin1(kMobileNumberRuleLibrary));
        // Kept for the life of the process.
        static QLibrary library;
        library.setFileName(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        const auto rule = path.isEmpty() ? nullptr : reinterpret_cast<MobileNumberRule>(library.resolve(kMobileNumberRuleEntry));
        if (rule == nullptr) {
            qWarning("The phone number rule %s did not load: %s", qUtf8Printable(path),
                     qUtf8Printable(library.errorString()));
        }
        return rule;
    }();
    return loaded;
}

} // namespace

void setMobileNumberRule(MobileNumberRule rule)
{
    installed = rule;
}

std::optional<bool> isMainlandMobileNumber(const QString& digits)
{
    const MobileNumberRule rule = installed != nullptr ? installed : loadRule();
    if (rule == nullptr) {
        return std::nullopt;
    }
    return rule(digits.toLatin1().constData());
}

} // namespace foundation
