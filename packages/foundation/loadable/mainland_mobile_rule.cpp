// The phone number rule's library: libphonenumber's check of a mainland
// China mobile number behind one C entry (see mobile_number_rule.h).

#include <phonenumbers/phonenumberutil.h>

#include <string>

#if defined(_WIN32)
#define CORVANE_RULE_EXPORT __declspec(dllexport)
#else
#define CORVANE_RULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CORVANE_RULE_EXPORT bool corvaneIsMainlandMobile(const char* digits)
{
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    if (util.Parse(std::string(digits), "CN", &number) != PhoneNumberUtil::NO_PARSING_ERROR) {
        return false;
    }
    return util.IsValidNumberForRegion(number, "CN") && util.GetNumberType(number) == PhoneNumberUtil::MOBILE;
}
