/*
 * Classifies a port by the driver device name of its entry in a freshly read map; an unmapped
 * number or an exception gives 2, the same as other drivers.
 */
#include "vlplink/link_internal.h"
#include "vlplink/portmap/device_family.h"
#include "vlplink/portmap/port_map.h"

namespace vlp {

int QueryPortKind(int port)
{
    try {
        const std::string wanted = portmap::PortName(port);
        for (const auto& entry : portmap::ListPorts())
            if (entry.portName == wanted)
                return portmap::PortKindOfDeviceName(entry.deviceName);
    } catch (...) {
    }
    return 2;
}

} // namespace vlp
