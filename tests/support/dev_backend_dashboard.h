#pragma once

// The Plimo dashboard's records in the development backend: one row of counts
// per business day (Asia/Shanghai) from the day the statistics began to
// today. A period's figures are the sum of its days up to today; the running
// totals count every day since the start, whatever the period.

#include <array>

namespace testsupport {

struct DevDashboardDay {
    long long newUsers = 0;
    long long activeUsers = 0;  // users active that day
    long long activePaidUsers = 0;
    long long visits = 0;
    long long logins = 0;
    long long sharedUsers = 0;
    long long sharedNewUsers = 0;  // of that day's new users
    long long paidUsers = 0;
    long long paidNewUsers = 0;
    long long paidCents = 0;
    std::array<long long, 3> genders{};  // male, female, unknown (of the new users)
    std::array<long long, 4> married{};  // single, divorced, dating, married (of the known)
    std::array<long long, 7> ages{};     // the seven bands, youngest first (of the known)
    std::array<long long, 3> origins{};  // spontaneous, invited, marketed (of the visits)
    long long directLogins = 0;          // opened in WeChat and signed in
    std::array<long long, 3> payers{};   // marketed friend, common friend, no friend
    long long inviters = 0;
    std::array<long long, 4> stages{};   // home page, submitted, checked, improved
    std::array<long long, 12> steps{};   // three per stage, of the stage's count

    DevDashboardDay& operator+=(const DevDashboardDay& other);
};

// Days since 1970-01-01 of a civil date, and of today in the business zone.
long long devDashboardDayNumber(int year, int month, int day);
long long devDashboardToday();
// The first day the statistics count.
long long devDashboardStart();
// The record of one day: all zero before the start and after today.
DevDashboardDay devDashboardDay(long long day);

} // namespace testsupport
