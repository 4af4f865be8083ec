// A servo-bus library without the optional Reset operation (hidden by its version script).
#include "link/BusExports.h"

VBUS_DEFINE_OPERATIONS(NRX_, ::virelo::bus::Protocol::V1)
