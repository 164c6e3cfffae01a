/*
 * libquorbit-scpi: the data-acquisition driver functions over SCPI
 * instruments (current sources, source-meters, nanovoltmeters, multimeters
 * and temperature controllers on the LAN, a serial port or USB), so that
 * the program measures with the instruments of a lab with
 * -d:libquorbit-scpi.so.
 *
 * Driver device n (1-16) is the group of instruments quorbit-scpi.ini names
 * for it (see scpi_config.h); its current sources are the channels of a
 * 16-bit DAC of -10 V to +10 V, its voltmeters and thermometer inputs the
 * channels of a 16-bit ADC of -10 V to +10 V (see scpi_instruments.h). Every
 * device answers board type code 65100 unless its Type key gives another,
 * so that nidaq.ini can name it and give its gains.
 *
 * Every function returns a 16-bit status: 0 on success, -1 on failure (a
 * device or channel not configured, a timeout, a garbled reply, an error
 * the instrument reports, a lost connection). A failing call leaves its
 * result arguments untouched, except that a reading beyond the channel's
 * span is written as the end value and fails. No call waits longer than the
 * instrument's timeout. Waveform output and the SCXI functions always fail.
 */
#ifndef QUORBIT_SCPI_DRIVER_H
#define QUORBIT_SCPI_DRIVER_H

#include <stdint.h>

#if defined(__GNUC__)
#define QUORBIT_SCPI_API __attribute__((visibility("default")))
#else
#define QUORBIT_SCPI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Closes every connection (the outputs stay as they are) and reads the
 * configuration file again on the next call; returns 1. */
QUORBIT_SCPI_API int16_t LIBMAIN(void);

/* The library's own version, 0x0100: the report reads 0100. */
QUORBIT_SCPI_API int16_t GET_NI_DAQ_VERSION(uint32_t* version);
/* infoType 15300: the type code of a configured device. No instrument is
 * asked: a device whose instruments are off is still found. */
QUORBIT_SCPI_API int16_t GET_DAQ_DEVICE_INFO(int16_t device, uint32_t infoType, uint32_t* value);

QUORBIT_SCPI_API int16_t AI_READ(int16_t device, int16_t chan, int16_t gain, int16_t* reading);
/* volts = (reading - offset) x 10 V / 32768 x gainAdjust. */
QUORBIT_SCPI_API int16_t AI_VSCALE(int16_t device, int16_t chan, int16_t gain, double gainAdjust,
                                   double offset, int16_t reading, double* volts);
/* Succeeds for -10 V <= volts <= 10 V x 32767 / 32768; value = volts x 3276.8 rounded. */
QUORBIT_SCPI_API int16_t AO_VSCALE(int16_t device, int16_t chan, double volts, int16_t* value);
QUORBIT_SCPI_API int16_t AO_WRITE(int16_t device, int16_t chan, int16_t value);
/* count readings of one channel: through the instrument's own reading count
 * and buffer where it has one, else one by one. The instrument's
 * integration time sets the pace; rate is not used. */
QUORBIT_SCPI_API int16_t DAQ_OP(int16_t device, int16_t chan, int16_t gain, int16_t* buffer,
                                uint32_t count, double rate);

QUORBIT_SCPI_API int16_t WFM_SCALE(int16_t device, int16_t chan, uint32_t count, double gain,
                                   double* volts, int16_t* values);
QUORBIT_SCPI_API int16_t WFM_RATE(double rate, int16_t units, int16_t* timebase,
                                  uint32_t* interval);
QUORBIT_SCPI_API int16_t WFM_LOAD(int16_t device, int16_t nChans, int16_t* chans, int16_t* values,
                                  uint32_t count, uint32_t iterations, int16_t mode);
QUORBIT_SCPI_API int16_t WFM_GROUP_CONTROL(int16_t device, int16_t group, int16_t op);
QUORBIT_SCPI_API int16_t WFM_GROUP_SETUP(int16_t device, int16_t nChans, int16_t* chans,
                                         int16_t group);
QUORBIT_SCPI_API int16_t WFM_CLOCKRATE(int16_t device, int16_t group, int16_t clock,
                                       int16_t timebase, uint32_t interval, int16_t mode);

QUORBIT_SCPI_API int16_t SCXI_GET_CHASSIS_INFO(int16_t chassis, int16_t* type, int16_t* address,
                                               int16_t* commMode, int16_t* commPath,
                                               int16_t* nSlots);
QUORBIT_SCPI_API int16_t SCXI_MODULEID_READ(int16_t chassis, int16_t slot, int32_t* id);
QUORBIT_SCPI_API int16_t SCXI_AO_WRITE(int16_t chassis, int16_t slot, int16_t chan, int16_t opCode,
                                       int16_t range, double voltCurrent, int16_t value,
                                       int16_t* written);

/* Beyond the sixteen: the instruments as quorbit-boards prints them, one
 * line each (channel, role, resource, *IDN? answer or why there is none),
 * written into text (size bytes with the terminating zero, cut when
 * longer). Returns 0 when every instrument answered, 1 when one did not,
 * -1 for a null text or size 0. */
QUORBIT_SCPI_API int16_t QUORBIT_DRIVER_REPORT(char* text, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* QUORBIT_SCPI_DRIVER_H */
