/*
 * Generates the shared bus operations for protocol 1.0, with prefix NRV_.
 */
#include "norvan/norvan.h"

#include "link/BusExports.h"

VBUS_DEFINE_OPERATIONS(NRV_, ::virelo::bus::Protocol::V1)
