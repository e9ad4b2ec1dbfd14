/*
 * Keeps the process-wide failure trace behind one mutex: a full trace drops its oldest entry, a
 * null place is stored as empty text, and readers get a copy.
 */
#include "geodane/KitStatus.h"

std::mutex IwErrorTrace::s_mutex;
std::vector<IwErrorTrace::Entry> IwErrorTrace::s_entries;

int IwErrorTrace::Report(int status, const char* where)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_entries.size() == kCapacity)
        s_entries.erase(s_entries.begin());
    s_entries.push_back({status, where ? where : ""});
    return status;
}

std::vector<IwErrorTrace::Entry> IwErrorTrace::Entries()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_entries;
}

void IwErrorTrace::Clear()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_entries.clear();
}
