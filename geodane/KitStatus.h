#pragma once
// Status codes and the error trace of the geometry layer: every operation of the layer and of the additions built
// on it returns one of these codes, and every failure is also written to the trace, so a caller that only sees
// "failure" can still find out where it arose.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

enum IwStatus : int
{
    IW_SUCCESS = 1000,
    IW_ERR_FAILURE = 1001,
    IW_ERR_OUT_OF_MEMORY = 1002,
    IW_ERR_CHECK_FAILED = 1005,
    IW_ERR_UNSUPPORTED = 1007,
};

// The process-wide record of reported failures, newest last. It keeps only the latest entries: a long run that
// keeps failing must not grow it without end.
class IwErrorTrace
{
public:
    struct Entry
    {
        int status;
        std::string where;
    };
    static constexpr std::size_t kCapacity = 64;

    // Records the status with the place that reported it and hands the status back, so a failing path can end
    // with "return IwErrorTrace::Report(...)".
    static int Report(int status, const char* where);
    // Report() of a plain failure.
    static int Fail(const char* where) { return Report(IW_ERR_FAILURE, where); }
    static std::vector<Entry> Entries();
    static void Clear();

private:
    static std::mutex s_mutex;
    static std::vector<Entry> s_entries;
};
