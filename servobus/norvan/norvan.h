/* libnorvan.so: servo-bus packet protocol 1.0 over a serial line. The operations, their
 * arguments and the error word are described in link/BusApi.h. */
#ifndef VIRELO_NORVAN_H
#define VIRELO_NORVAN_H

#include "link/BusApi.h"

#ifdef __cplusplus
extern "C" {
#endif

VBUS_DECLARE_OPERATIONS(NRV_)

#ifdef __cplusplus
}
#endif

#endif
