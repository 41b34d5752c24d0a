// The stream reader's ReadHeader: the QRB header into the host's sound
// description, the anchors as dictionaries, the stream left at the first
// data byte.
#pragma once

#include "kel/module_interfaces.h"

// classObject is the agent's class object, whose HostCallback makes the
// sound services; anchors may be null, and then the anchor table is not read.
// Returns the first failing call's code unchanged, kResInvalidFile for a
// header that fails its generation check, and kResBadParameter for a null
// stream, description or class object. The description is written only once
// the header has been read whole and the stream's end is known.
KelResult ReadQrbHeader(IKelUnknown* classObject, HostStream* stream, IKelReceptorAnchor* anchors,
                        SoundFormatRecord* description);
