/*
 * Asks the installed rule when there is one, otherwise the function looked up in the rule's
 * library.
 */
#include "foundation/core/mobile_number_rule.h"

#include "foundation/core/loadable_library.h"

namespace foundation {

namespace {

MobileNumberRule installed = nullptr;

MobileNumberRule loadRule()
{
    // Being static, the lookup runs once and a null result is kept, so a failed load is not
    // retried.
    static const auto loaded = reinterpret_cast<MobileNumberRule>(
        loadableEntry(QString::fromLatin1(kMobileNumberRuleLibrary), kMobileNumberRuleEntry));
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
