// The agent's writer: exports the sound a source reader delivers as a QRB file.
#pragma once

#include <tuple>

#include "component/interface_object.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

class QRBAgent_IKelWriter : public QrbInterfaceObject<QRBAgent_IKelWriter, IKelWriter> {
public:
    // Creation fills the options with the defaults; without them no writer.
    KelResult Construct();
    auto referenceFields() { return std::tie(source_, options_); }

    KelResult KEL_CALL GetReceptorTypeCount(std::uint32_t* count) override;
    KelResult KEL_CALL GetReceptorType(std::int32_t index, KelGuid* iid) override;
    KelResult KEL_CALL SetSource(IKelReader* source) override;
    KelResult KEL_CALL SetOptions(HostDict* options) override;
    KelResult KEL_CALL GetOptions(HostDict** options) override;
    KelResult KEL_CALL GetDefaultOptions(HostDict** options) override;
    KelResult KEL_CALL WriterOp9(std::int32_t value, std::uint32_t* out) override;
    KelResult KEL_CALL WriterOp10(std::uint32_t* out) override;
    KelResult KEL_CALL ExportToFile(IKelUnknown* file) override;
    KelResult KEL_CALL ExportToStream(HostStream* stream) override;
    KelResult KEL_CALL WriteQrb(HostStream* source, HostFormat* format, HostDict* anchors, HostStream* file) override;

private:
    KelRef<IKelReader> source_;
    KelRef<HostDict> options_;
};
