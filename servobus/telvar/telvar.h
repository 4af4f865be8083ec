/* libtelvar.so: servo-bus packet protocol 2.0 over a serial line. The operations, their
 * arguments and the error word are described in link/BusApi.h. */
#ifndef VIRELO_TELVAR_H
#define VIRELO_TELVAR_H

#include "link/BusApi.h"

#ifdef __cplusplus
extern "C" {
#endif

VBUS_DECLARE_OPERATIONS(TLV_)

#ifdef __cplusplus
}
#endif

#endif
