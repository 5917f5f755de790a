#pragma once

// This process's memory as the kernel counts it (/proc/self/status), for
// tests and benchmarks that bound or follow it. All zero where there is no
// such file.

#include <fstream>
#include <string>

namespace testsupport {

struct ProcessMemory {
    long residentKb = 0;  // VmRSS
    long peakKb = 0;      // VmHWM: the resident peak since start or resetPeakMemory()
    long anonymousKb = 0; // RssAnon: the resident part not backed by a file
};

inline ProcessMemory processMemory()
{
    ProcessMemory memory;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long kb = 0;
        if (key == "VmRSS:" && status >> kb) {
            memory.residentKb = kb;
        } else if (key == "VmHWM:" && status >> kb) {
            memory.peakKb = kb;
        } else if (key == "RssAnon:" && status >> kb) {
            memory.anonymousKb = kb;
        }
    }
    return memory;
}

// Starts the resident peak again from the present size.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace testsupport
