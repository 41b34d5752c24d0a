// GUIDs as text, in their usual 8-4-4-4-12 form, and the names of the ones
// this system knows.
#pragma once

#include <string>

#include "kel/guid.h"

namespace hostkit {

std::string GuidText(const KelGuid& guid);
// "QRBAgent", "IKelReader", ... or the GUID's text when it has no name.
std::string GuidName(const KelGuid& guid);

}  // namespace hostkit
