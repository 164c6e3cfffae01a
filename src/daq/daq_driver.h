/*
 * The data-acquisition driver as the program sees it: sixteen functions with
 * fixed widths, each returning a 16-bit status (0 success; DAQ_Op fails only
 * when negative). A driver is any shared library that exports them under
 * these upper-case names; Benchsim is one.
 */
#ifndef QUORBIT_DAQ_DAQ_DRIVER_H
#define QUORBIT_DAQ_DAQ_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t (*GetNiDaqVersionFn)(uint32_t* version);
typedef int16_t (*AiReadFn)(int16_t device, int16_t chan, int16_t gain, int16_t* reading);
typedef int16_t (*AoVScaleFn)(int16_t device, int16_t chan, double volts, int16_t* value);
typedef int16_t (*AoWriteFn)(int16_t device, int16_t chan, int16_t value);
typedef int16_t (*DaqOpFn)(int16_t device, int16_t chan, int16_t gain, int16_t* buffer,
                           uint32_t count, double rate);
typedef int16_t (*WfmScaleFn)(int16_t device, int16_t chan, uint32_t count, double gain,
                              double* volts, int16_t* values);
typedef int16_t (*WfmRateFn)(double rate, int16_t units, int16_t* timebase, uint32_t* interval);
typedef int16_t (*WfmLoadFn)(int16_t device, int16_t nChans, int16_t* chans, int16_t* values,
                             uint32_t count, uint32_t iterations, int16_t mode);
typedef int16_t (*WfmGroupControlFn)(int16_t device, int16_t group, int16_t op);
typedef int16_t (*WfmGroupSetupFn)(int16_t device, int16_t nChans, int16_t* chans, int16_t group);
typedef int16_t (*WfmClockRateFn)(int16_t device, int16_t group, int16_t clock, int16_t timebase,
                                  uint32_t interval, int16_t mode);
typedef int16_t (*ScxiGetChassisInfoFn)(int16_t chassis, int16_t* type, int16_t* address,
                                        int16_t* commMode, int16_t* commPath, int16_t* nSlots);
typedef int16_t (*AiVScaleFn)(int16_t device, int16_t chan, int16_t gain, double gainAdjust,
                              double offset, int16_t reading, double* volts);
typedef int16_t (*ScxiAoWriteFn)(int16_t chassis, int16_t slot, int16_t chan, int16_t opCode,
                                 int16_t range, double voltCurrent, int16_t value,
                                 int16_t* written);
typedef int16_t (*GetDaqDeviceInfoFn)(int16_t device, uint32_t infoType, uint32_t* value);
typedef int16_t (*ScxiModuleIdReadFn)(int16_t chassis, int16_t slot, int32_t* id);

/* The function table, in the driver's export order. */
typedef struct DaqDriver {
    GetNiDaqVersionFn Get_NI_DAQ_Version;       /* GET_NI_DAQ_VERSION */
    AiReadFn AI_Read;                           /* AI_READ */
    AoVScaleFn AO_VScale;                       /* AO_VSCALE */
    AoWriteFn AO_Write;                         /* AO_WRITE */
    DaqOpFn DAQ_Op;                             /* DAQ_OP */
    WfmScaleFn WFM_Scale;                       /* WFM_SCALE */
    WfmRateFn WFM_Rate;                         /* WFM_RATE */
    WfmLoadFn WFM_Load;                         /* WFM_LOAD */
    WfmGroupControlFn WFM_Group_Control;        /* WFM_GROUP_CONTROL */
    WfmGroupSetupFn WFM_Group_Setup;            /* WFM_GROUP_SETUP */
    WfmClockRateFn WFM_ClockRate;               /* WFM_CLOCKRATE */
    ScxiGetChassisInfoFn SCXI_Get_Chassis_Info; /* SCXI_GET_CHASSIS_INFO */
    AiVScaleFn AI_VScale;                       /* AI_VSCALE */
    ScxiAoWriteFn SCXI_AO_Write;                /* SCXI_AO_WRITE */
    GetDaqDeviceInfoFn Get_DAQ_Device_Info;     /* GET_DAQ_DEVICE_INFO */
    ScxiModuleIdReadFn SCXI_ModuleID_Read;      /* SCXI_MODULEID_READ */
} DaqDriver;

/* Info type of Get_DAQ_Device_Info that answers the board type code. */
#define DAQ_INFO_BOARD_TYPE 15300u

#ifdef __cplusplus
}
#endif

#endif /* QUORBIT_DAQ_DAQ_DRIVER_H */
