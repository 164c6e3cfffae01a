/*
 * Benchsim: the data-acquisition driver functions, answered by three simulated
 * boards and a simulated tunnel junction instead of hardware.
 *
 * Every function returns a 16-bit status: 0 on success, -1 on failure. A
 * failing call leaves its result arguments untouched. The library keeps one
 * simulation state for as long as it stays loaded.
 */
#ifndef BENCHSIM_BENCHSIM_H
#define BENCHSIM_BENCHSIM_H

#include <stdint.h>

#if defined(__GNUC__)
#define BENCHSIM_API __attribute__((visibility("default")))
#else
#define BENCHSIM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the ten output registers; returns 1. */
BENCHSIM_API int16_t LIBMAIN(void);

BENCHSIM_API int16_t GET_NI_DAQ_VERSION(uint32_t* version);
BENCHSIM_API int16_t GET_DAQ_DEVICE_INFO(int16_t device, uint32_t infoType, uint32_t* value);

BENCHSIM_API int16_t AI_READ(int16_t device, int16_t chan, int16_t gain, int16_t* reading);
BENCHSIM_API int16_t AI_VSCALE(int16_t device, int16_t chan, int16_t gain, double gainAdjust,
                               double offset, int16_t reading, double* volts);
BENCHSIM_API int16_t AO_VSCALE(int16_t device, int16_t chan, double volts, int16_t* value);
BENCHSIM_API int16_t AO_WRITE(int16_t device, int16_t chan, int16_t value);
BENCHSIM_API int16_t DAQ_OP(int16_t device, int16_t chan, int16_t gain, int16_t* buffer,
                            uint32_t count, double rate);

BENCHSIM_API int16_t WFM_SCALE(int16_t device, int16_t chan, uint32_t count, double gain,
                               double* volts, int16_t* values);
BENCHSIM_API int16_t WFM_RATE(double rate, int16_t units, int16_t* timebase, uint32_t* interval);
BENCHSIM_API int16_t WFM_LOAD(int16_t device, int16_t nChans, int16_t* chans, int16_t* values,
                              uint32_t count, uint32_t iterations, int16_t mode);
BENCHSIM_API int16_t WFM_GROUP_CONTROL(int16_t device, int16_t group, int16_t op);
BENCHSIM_API int16_t WFM_GROUP_SETUP(int16_t device, int16_t nChans, int16_t* chans, int16_t group);
BENCHSIM_API int16_t WFM_CLOCKRATE(int16_t device, int16_t group, int16_t clock, int16_t timebase,
                                   uint32_t interval, int16_t mode);

BENCHSIM_API int16_t SCXI_GET_CHASSIS_INFO(int16_t chassis, int16_t* type, int16_t* address,
                                           int16_t* commMode, int16_t* commPath, int16_t* nSlots);
BENCHSIM_API int16_t SCXI_MODULEID_READ(int16_t chassis, int16_t slot, int32_t* id);
BENCHSIM_API int16_t SCXI_AO_WRITE(int16_t chassis, int16_t slot, int16_t chan, int16_t opCode,
                                   int16_t range, double voltCurrent, int16_t value,
                                   int16_t* written);

#ifdef __cplusplus
}
#endif

#endif /* BENCHSIM_BENCHSIM_H */
