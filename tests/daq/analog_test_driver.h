/*
 * A scripted driver for the analog I/O tests: it answers the sixteen driver
 * functions from a script instead of boards and records every input and
 * output call, so that tests can make single calls fail and see exactly
 * what reached the driver.
 *
 * AI_READ and DAQ_OP hand out the scripted readings in turn, starting over
 * at the end (a single 0 when none are scripted); DAQ_OP fills its buffer
 * only when its scripted status is not negative. Every other function
 * answers -1.
 */
#ifndef ANALOG_TEST_DRIVER_H
#define ANALOG_TEST_DRIVER_H

#include <stdint.h>

#include "daq/daq_driver.h"

#if defined(__GNUC__)
#define ANALOG_TEST_API __attribute__((visibility("default")))
#else
#define ANALOG_TEST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum AnalogTestFunction {
    ANALOG_AI_READ = 1,
    ANALOG_AO_WRITE = 2,
    ANALOG_DAQ_OP = 3,
    ANALOG_SCXI_AO_WRITE = 4,
};

/* Bits of ANALOG_SCRIPT_FAILURES: the calls that answer -1. */
enum AnalogTestFailure {
    ANALOG_FAIL_AI_READ = 0x1,
    ANALOG_FAIL_AO_WRITE = 0x2,
    ANALOG_FAIL_SCXI_AO_WRITE = 0x4,
};

typedef struct AnalogTestCall {
    int16_t function; /* AnalogTestFunction */
    int16_t device;   /* SCXI_AO_WRITE: the chassis */
    int16_t slot;     /* SCXI_AO_WRITE only */
    int16_t chan;
    int16_t gain;       /* AI_READ, DAQ_OP */
    int16_t value;      /* AO_WRITE, SCXI_AO_WRITE */
    int16_t opCode;     /* SCXI_AO_WRITE */
    int16_t range;      /* SCXI_AO_WRITE */
    double voltCurrent; /* SCXI_AO_WRITE */
    uint32_t count;     /* DAQ_OP */
    double rate;        /* DAQ_OP */
} AnalogTestCall;

/* Forgets the script and the recorded calls. */
ANALOG_TEST_API void ANALOG_SCRIPT_RESET(void);
ANALOG_TEST_API void ANALOG_SCRIPT_READINGS(const int16_t* readings, uint32_t count);
ANALOG_TEST_API void ANALOG_SCRIPT_FAILURES(uint32_t failures);
ANALOG_TEST_API void ANALOG_SCRIPT_DAQ_OP_STATUS(int16_t status);
ANALOG_TEST_API uint32_t ANALOG_CALL_COUNT(void);
/* Copies recorded call `index` into *call; 0 when there is no such call. */
ANALOG_TEST_API int16_t ANALOG_CALL(uint32_t index, AnalogTestCall* call);

#ifdef __cplusplus
}
#endif

#endif /* ANALOG_TEST_DRIVER_H */
