/* The processor API library "Zelka.dll": the processor count, each processor's measured
 * frequency and each processor's Thermal Monitor status, shared machine-wide by every program
 * that loads it. Load it by name through the platform's loader (which runs its attach), look the
 * five functions up and call them; every function returns ZELKA_OK (0) or one of the error codes
 * below. A library opened without its attach answers ZELKA_ERROR_GENERAL to every call. */
#ifndef ZELKA_H
#define ZELKA_H

#include <stdint.h>

#define ZELKA_OK 0u
#define ZELKA_ERROR_GENERAL 0xA0000000u
#define ZELKA_ERROR_INSTALL 0xA0000101u
#define ZELKA_ERROR_START 0xA0000102u
#define ZELKA_ERROR_OPEN_DEVICE 0xA0000103u
#define ZELKA_ERROR_UNSUPPORTED_PROCESSOR 0xA0000200u
#define ZELKA_ERROR_INVALID_PROCESSOR 0xA0000201u
#define ZELKA_ERROR_INIT 0xA0000202u
#define ZELKA_ERROR_RELEASE 0xA0000203u
#define ZELKA_ERROR_TM_NOT_ENABLED 0xA0000204u
#define ZELKA_ERROR_TOKEN_BUSY 0xA0000205u
#define ZELKA_ERROR_TOKEN_NOT_HELD 0xA0000206u

#if defined(__GNUC__)
#define ZELKA_API __attribute__((visibility("default")))
#else
#define ZELKA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The number of processors the library serves. */
ZELKA_API uint32_t Zelka_GetProcessorCount(uint32_t* count);
/* The current frequency of processor `cpu` in MHz (0 on any error). */
ZELKA_API uint32_t Zelka_GetProcessorFrequency(uint32_t cpu, uint32_t* mhz);
/* The Thermal Monitor status of processor `cpu`, for the holder of the thermal API token:
 * 16 bytes, byte 1 non-zero while the Thermal Monitor is active. */
ZELKA_API uint32_t Zelka_GetThermalMonitorStatus(uint32_t token, uint32_t cpu, uint8_t* status);
/* Takes the machine-wide thermal API token (a non-zero value of the caller's choosing). */
ZELKA_API uint32_t Zelka_AcquireThermalAPI(uint32_t token);
/* Gives the token back. */
ZELKA_API uint32_t Zelka_ReleaseThermalAPI(uint32_t token);

#ifdef __cplusplus
}
#endif

#endif /* ZELKA_H */
