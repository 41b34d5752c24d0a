#include "result_names.h"

#include <cstdio>

#include "faults.h"
#include "host_results.h"

namespace hostkit {

namespace {

struct NamedResult {
    KelResult code;
    const char* name;
};

// A code that is absent here still gets a text, only as a number. If two entries shared a value,
// the upper one would win.
const NamedResult kResultNames[] = {
    {kResOk, "kResOk"},
    {kResNotImplemented, "kResNotImplemented"},
    {kResBadParameter, "kResBadParameter"},
    {kResOutOfMemory, "kResOutOfMemory"},
    {kResStillInUse, "kResStillInUse"},
    {kResNoInterface, "kResNoInterface"},
    {kResNoClass, "kResNoClass"},
    {kResNoDecoder, "kResNoDecoder"},
    {kResAlreadyOpen, "kResAlreadyOpen"},
    {kResEndOfData, "kResEndOfData"},
    {kResWrongSampleType, "kResWrongSampleType"},
    {kResInvalidFile, "kResInvalidFile"},
    {kResNoReceptor, "kResNoReceptor"},
    {kResNoReceptorInfo, "kResNoReceptorInfo"},
    {kResReceptorRejected, "kResReceptorRejected"},
    {kResReceptorTaken, "kResReceptorTaken"},
    {kResIndexOutOfRange, "kResIndexOutOfRange"},
    {kResAnchorsNotBegun, "kResAnchorsNotBegun"},
    {kResHostNotFound, "kResHostNotFound"},
    {kResHostIo, "kResHostIo"},
    {kResHostNotOpen, "kResHostNotOpen"},
    {kResHostTooLarge, "kResHostTooLarge"},
    {kResHostWrongType, "kResHostWrongType"},
    {kResHostBadFormat, "kResHostBadFormat"},
    {kResHostNoSpace, "kResHostNoSpace"},
    {kResHostFileTooBig, "kResHostFileTooBig"},
    {kResInjected, "kResInjected"},
};

}  // namespace

std::string ResultName(KelResult code) {
    for (const NamedResult& named : kResultNames)
        if (named.code == code) return named.name;
    // "0x", eight digits and the ending zero take 11 bytes, so 16 are enough.
    char text[16];
    // %X needs an unsigned value; a code of -1 would come out as 0xFFFFFFFF.
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace hostkit
