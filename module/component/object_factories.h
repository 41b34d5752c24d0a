// Interface create callbacks of the class table, one per interface object.
// Each is defined beside the object it makes.
#pragma once

#include "kel/host_services.h"

KelResult KEL_CALL CreateAgentRegister(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateAgentAgent(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateAgentReader(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateAgentStreamReader(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateAgentWriter(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateAgentReceptorSoundStream(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateAgentReceptorAnchor(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateDcmpRegister(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateDcmpCompressionInfo(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateDcmpSoundDecompress(IKelUnknown* classObject, void** out);
KelResult KEL_CALL CreateFileEnumerator(IKelUnknown* classObject, void** out);
