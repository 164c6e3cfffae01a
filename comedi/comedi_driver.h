/*
 * libquorbit-comedi: the data-acquisition driver functions over Comedi, the
 * Linux drivers of real boards (through comedilib), so that the program
 * drives the boards of a lab with -d:libquorbit-comedi.so.
 *
 * Driver device n (1-16) is the Comedi device quorbit-comedi.ini names for
 * it, by default /dev/comedi(n-1) (see comedi_config.h). Its first analog
 * input subdevice is the board's ADC, its first analog output subdevice the
 * DAC; values, ranges and gains are mapped as comedi_board.h describes. A
 * calibration that comedi_calibrate saved for the board is applied for each
 * input range and output channel as it comes into use.
 *
 * Every function returns a 16-bit status: 0 on success, -1 on failure (a
 * board that does not answer, a channel, gain, value or voltage it does not
 * have, any failing comedilib call). A failing call leaves its result
 * arguments untouched. The SCXI functions always fail: Comedi has no SCXI
 * chassis for the program.
 */
#ifndef QUORBIT_COMEDI_DRIVER_H
#define QUORBIT_COMEDI_DRIVER_H

#include <stdint.h>

#if defined(__GNUC__)
#define QUORBIT_COMEDI_API __attribute__((visibility("default")))
#else
#define QUORBIT_COMEDI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stops all output, closes every board and reads the configuration file
 * again on the next call; returns 1. */
QUORBIT_COMEDI_API int16_t LIBMAIN(void);

/* The comedilib version the library was built with, as
 * (major << 12) | (minor << 8) | micro: 0.11.0 reads 0B00 in the report. */
QUORBIT_COMEDI_API int16_t GET_NI_DAQ_VERSION(uint32_t* version);
/* infoType 15300: the board type code. A board whose Comedi name matches
 * one of the program's boards (without regard to case, e.g. "pci-mio-16xe-50")
 * answers that board's code, any other board 65000, unless the
 * configuration gives Type. */
QUORBIT_COMEDI_API int16_t GET_DAQ_DEVICE_INFO(int16_t device, uint32_t infoType, uint32_t* value);

QUORBIT_COMEDI_API int16_t AI_READ(int16_t device, int16_t chan, int16_t gain, int16_t* reading);
/* volts = the range's voltage at (reading - offset) counts, times gainAdjust. */
QUORBIT_COMEDI_API int16_t AI_VSCALE(int16_t device, int16_t chan, int16_t gain, double gainAdjust,
                                     double offset, int16_t reading, double* volts);
/* Succeeds exactly when the voltage lies within the output range (both ends
 * included); the value is the nearest code. */
QUORBIT_COMEDI_API int16_t AO_VSCALE(int16_t device, int16_t chan, double volts, int16_t* value);
QUORBIT_COMEDI_API int16_t AO_WRITE(int16_t device, int16_t chan, int16_t value);
/* A buffered input command of count samples of one channel at rate samples
 * per second (the board may round the rate to its clock); returns when all
 * have come, or fails when they have not come within their time plus 2 s. */
QUORBIT_COMEDI_API int16_t DAQ_OP(int16_t device, int16_t chan, int16_t gain, int16_t* buffer,
                                  uint32_t count, double rate);

/* The waveform generator: a group (1 or 2) of output channels plays a loaded
 * buffer (sample-major, one value per channel of the group in turn) as an
 * output command; iterations 0 repeats it until the group is stopped.
 * WFM_Rate answers timebase -3 (50 ns ticks); WFM_ClockRate takes the
 * timebases -3 (50 ns), -1 (200 ns), 1 (1 us), 2 (10 us), 3 (100 us),
 * 4 (1 ms) and 5 (10 ms), for update periods up to 4.29 s.
 * WFM_Group_Control: op 1 starts, op 0 stops (and succeeds when nothing
 * plays). */
QUORBIT_COMEDI_API int16_t WFM_SCALE(int16_t device, int16_t chan, uint32_t count, double gain,
                                     double* volts, int16_t* values);
QUORBIT_COMEDI_API int16_t WFM_RATE(double rate, int16_t units, int16_t* timebase,
                                    uint32_t* interval);
QUORBIT_COMEDI_API int16_t WFM_LOAD(int16_t device, int16_t nChans, int16_t* chans, int16_t* values,
                                    uint32_t count, uint32_t iterations, int16_t mode);
QUORBIT_COMEDI_API int16_t WFM_GROUP_CONTROL(int16_t device, int16_t group, int16_t op);
QUORBIT_COMEDI_API int16_t WFM_GROUP_SETUP(int16_t device, int16_t nChans, int16_t* chans,
                                           int16_t group);
QUORBIT_COMEDI_API int16_t WFM_CLOCKRATE(int16_t device, int16_t group, int16_t clock,
                                         int16_t timebase, uint32_t interval, int16_t mode);

QUORBIT_COMEDI_API int16_t SCXI_GET_CHASSIS_INFO(int16_t chassis, int16_t* type, int16_t* address,
                                                 int16_t* commMode, int16_t* commPath,
                                                 int16_t* nSlots);
QUORBIT_COMEDI_API int16_t SCXI_MODULEID_READ(int16_t chassis, int16_t slot, int32_t* id);
QUORBIT_COMEDI_API int16_t SCXI_AO_WRITE(int16_t chassis, int16_t slot, int16_t chan,
                                         int16_t opCode, int16_t range, double voltCurrent,
                                         int16_t value, int16_t* written);

#ifdef __cplusplus
}
#endif

#endif /* QUORBIT_COMEDI_DRIVER_H */
