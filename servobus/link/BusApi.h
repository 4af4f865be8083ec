/* The C interface shared by the servo-bus libraries libnorvan.so (packet protocol 1.0, prefix
 * NRV_) and libtelvar.so (packet protocol 2.0, prefix TLV_). Each library exports the
 * seventeen operations below under its prefix, and the packet tap (SetPacketTap) for monitors;
 * the function types serve callers that look the operations up at run time. Callers treat
 * SetPacketTap as optional: libraries built before it lack it.
 *
 * Conventions
 *  - A port handle is an opaque non-zero 64-bit number; 0 means no port. A closed or unknown
 *    handle makes every call fail with VBUS_ERR_ARGUMENT instead of touching memory.
 *  - Every int32_t result is non-zero on success and 0 on failure.
 *  - err (may be NULL) receives the error word: the low byte is the device's error byte from its
 *    status packet (protocol 1.0: alarm bits; protocol 2.0: bit 7 alert, bits 0-6 error number),
 *    the higher bits below say why the exchange itself failed. A call fails when a higher bit is
 *    set or when the device says it did not carry out the instruction (protocol 1.0: instruction,
 *    checksum or range error bits; protocol 2.0: a non-zero error number). Alarm bits alone
 *    (voltage, angle, overheat, overload; protocol 2.0 alert) leave the call successful.
 *  - A reply is awaited for the wire time of request and reply at the current speed, plus the
 *    longest return delay a device can be set to (508 us), plus the time-out offset.
 *  - Multi-byte values on the bus are little-endian.
 */
#ifndef VIRELO_BUS_API_H
#define VIRELO_BUS_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VBUS_ERR_DEVICE_MASK 0x00FFu
#define VBUS_ERR_TIMEOUT 0x0100u   /* no reply, or an incomplete one, within the allowance */
#define VBUS_ERR_CHECKSUM 0x0200u  /* a reply with a bad checksum (1.0) or CRC (2.0) */
#define VBUS_ERR_OTHER_ID 0x0400u  /* a valid reply from another device */
#define VBUS_ERR_MALFORMED 0x0800u /* a reply that is no status packet of the expected shape */
#define VBUS_ERR_PORT 0x1000u      /* the port could not be opened, written or read */
#define VBUS_ERR_ARGUMENT 0x2000u  /* unknown handle, bad ID, address, length or buffer */

/* Packet IDs: 0..253 address one device, 254 addresses every device (no reply). */
#define VBUS_BROADCAST_ID 0xFEu

/* Opens a device path or a port name "COM<n>" (resolved through the port map) in raw 8N1 at
 * any speed. Returns the handle, 0 on failure. */
typedef uint64_t VBUS_OpenPort_fn(const char* port, uint32_t baudrate);
typedef int32_t VBUS_ClosePort_fn(uint64_t handle);
typedef int32_t VBUS_SetBaudrate_fn(uint64_t handle, uint32_t baudrate);
/* Extra milliseconds added to every reply allowance (USB adapters' latency); 0 to 10000. */
typedef int32_t VBUS_SetTimeOutOffset_fn(uint64_t handle, int32_t milliseconds);
typedef int32_t VBUS_Active_fn(uint64_t handle);

/* Sends one instruction packet with count parameter bytes; waits for no reply. */
typedef int32_t VBUS_TxPacket_fn(uint64_t handle, uint8_t id, uint8_t instruction,
                                 const uint8_t* params, int32_t count, uint16_t* err);
/* Receives one status packet within timeout_ms; buffer gets its raw bytes from the header on
 * and *length their number. A packet longer than size fails with VBUS_ERR_ARGUMENT. */
typedef int32_t VBUS_RxPacket_fn(uint64_t handle, uint8_t* buffer, int32_t size,
                                 int32_t* length, int32_t timeout_ms, uint16_t* err);

typedef int32_t VBUS_ReadByteData_fn(uint64_t handle, uint8_t id, uint16_t address,
                                     uint8_t* value, uint16_t* err);
typedef int32_t VBUS_WriteByteData_fn(uint64_t handle, uint8_t id, uint16_t address,
                                      uint8_t value, uint16_t* err);
typedef int32_t VBUS_ReadWordData_fn(uint64_t handle, uint8_t id, uint16_t address,
                                     uint16_t* value, uint16_t* err);
typedef int32_t VBUS_WriteWordData_fn(uint64_t handle, uint8_t id, uint16_t address,
                                      uint16_t value, uint16_t* err);
/* Blocks of 1 to 65535 bytes; longer than one packet can carry, they go in several packets. */
typedef int32_t VBUS_ReadBlockData_fn(uint64_t handle, uint8_t id, uint16_t address,
                                      uint8_t* buffer, int32_t length, uint16_t* err);
typedef int32_t VBUS_WriteBlockData_fn(uint64_t handle, uint8_t id, uint16_t address,
                                       const uint8_t* data, int32_t length, uint16_t* err);
/* Sync write (broadcast, no reply): records holds device_count records of 1 + item_length
 * bytes each, the device's ID followed by the item_length bytes it gets at address. */
typedef int32_t VBUS_WriteSyncData_fn(uint64_t handle, uint16_t address, int32_t item_length,
                                      const uint8_t* records, int32_t device_count,
                                      uint16_t* err);

typedef int32_t VBUS_Ping_fn(uint64_t handle, uint8_t id, uint16_t* err);
/* Finds every device: protocol 2.0 with one broadcast ping, protocol 1.0 with a fast ping of
 * IDs 0..253. *count is in: room in result (answers), out: answers found. Each answer is 3
 * bytes: the ID, then the model number (little-endian) where the protocol's ping reply
 * carries it (2.0), else 0, 0. */
typedef int32_t VBUS_Ping2_fn(uint64_t handle, int32_t* count, uint8_t* result, uint16_t* err);
/* Factory reset of every setting, ID and speed included. */
typedef int32_t VBUS_Reset_fn(uint64_t handle, uint8_t id, uint16_t* err);

/* The packet tap: while one is set, every port of the library reports each packet it hands to
 * the line and each thing it receives, on the calling thread, while that port is busy. The tap
 * must return quickly and must not call the library. After SetPacketTap returns, the tap it
 * replaced is no longer running and is never called again. */
#define VBUS_TAP_SENT 1         /* an instruction packet, as written to the line */
#define VBUS_TAP_STATUS 2       /* a status packet with a good checksum or CRC, from any ID */
#define VBUS_TAP_BAD_CHECKSUM 3 /* a status packet with a bad checksum or CRC */
#define VBUS_TAP_MALFORMED 4    /* a header followed by bytes of no status packet's shape */
#define VBUS_TAP_NOISE 5        /* received bytes outside any packet */
#define VBUS_TAP_TIMEOUT 6      /* the wait for a reply ended at its deadline without it; bytes \
                                   are an incomplete packet, if one was open */

typedef struct VBUS_TapRecord {
    uint64_t handle;
    uint64_t time_us;     /* since the port was opened */
    const uint8_t* bytes; /* valid during the call only */
    int32_t length;
    uint8_t kind;     /* VBUS_TAP_* */
    uint8_t protocol; /* 1 or 2 */
} VBUS_TapRecord;

typedef void VBUS_PacketTap_fn(void* context, const VBUS_TapRecord* record);
/* Sets the library's tap (NULL: none) for all its ports. Returns non-zero. */
typedef int32_t VBUS_SetPacketTap_fn(VBUS_PacketTap_fn* tap, void* context);

#if defined(__GNUC__)
#define VBUS_EXPORT __attribute__((visibility("default")))
#else
#define VBUS_EXPORT
#endif

/* Declares the operations of one library under its prefix. */
#define VBUS_DECLARE_OPERATIONS(P) \
    VBUS_EXPORT VBUS_OpenPort_fn P##OpenPort; \
    VBUS_EXPORT VBUS_ClosePort_fn P##ClosePort; \
    VBUS_EXPORT VBUS_SetBaudrate_fn P##SetBaudrate; \
    VBUS_EXPORT VBUS_SetTimeOutOffset_fn P##SetTimeOutOffset; \
    VBUS_EXPORT VBUS_Active_fn P##Active; \
    VBUS_EXPORT VBUS_TxPacket_fn P##TxPacket; \
    VBUS_EXPORT VBUS_RxPacket_fn P##RxPacket; \
    VBUS_EXPORT VBUS_ReadByteData_fn P##ReadByteData; \
    VBUS_EXPORT VBUS_WriteByteData_fn P##WriteByteData; \
    VBUS_EXPORT VBUS_ReadWordData_fn P##ReadWordData; \
    VBUS_EXPORT VBUS_WriteWordData_fn P##WriteWordData; \
    VBUS_EXPORT VBUS_ReadBlockData_fn P##ReadBlockData; \
    VBUS_EXPORT VBUS_WriteBlockData_fn P##WriteBlockData; \
    VBUS_EXPORT VBUS_WriteSyncData_fn P##WriteSyncData; \
    VBUS_EXPORT VBUS_Ping_fn P##Ping; \
    VBUS_EXPORT VBUS_Ping2_fn P##Ping2; \
    VBUS_EXPORT VBUS_Reset_fn P##Reset; \
    VBUS_EXPORT VBUS_SetPacketTap_fn P##SetPacketTap;

#ifdef __cplusplus
}
#endif

#endif
