// Reading a QRB header into the host's sound description, delivering its
// anchors, and leaving the stream at the first data byte.
#pragma once

#include "../host/module_interfaces.h"

// The work of the stream reader's ReadHeader operation. classObject is the
// agent's class object, whose HostCallback makes the sound services.
KelResult ReadQrbHeader(IKelUnknown* classObject, HostStream* stream, IKelReceptorAnchor* anchors,
                        SoundFormatRecord* description);
