/*
 * Generates the shared bus operations for protocol 2.0, with prefix TLV_.
 */
#include "telvar/telvar.h"

#include "link/BusExports.h"

VBUS_DEFINE_OPERATIONS(TLV_, ::virelo::bus::Protocol::V2)
