// The agent's own sound-stream receptor, with the two operations only the
// agent calls beyond those the host knows.
#pragma once

#include "kel/module_interfaces.h"

// The agent's own sound-stream receptor adds two operations that only the
// agent calls: the anchor receptor hands it the anchor list, the writer
// collects what the source delivered.
class IQrbReceptorSoundStream : public IKelReceptorSoundStream {
public:
    virtual KelResult KEL_CALL SetAnchorList(HostDict* list) = 0;                                     // 8
    virtual KelResult KEL_CALL GetReceived(HostStream** stream, HostFormat** format, HostDict** anchors) = 0;  // 9
};

// The object as the agent's own sound-stream receptor, or nullptr when it is
// another object (which has no SetAnchorList to call). Defined beside the
// receptor.
IQrbReceptorSoundStream* AsAgentSoundStreamReceptor(IKelUnknown* object);
