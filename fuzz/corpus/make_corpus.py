#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small valid files of each
format, laid out as each target takes its input, so that every fuzzer starts
from real structure. Run from anywhere; it writes beside itself."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def random_length(s):
    """A string as FuzzedDataProvider.ConsumeRandomLengthString reads it:
    backslashes doubled, then a backslash and another character to end it."""
    return s.replace(b"\\", b"\\\\") + b"\\x"


def bools(*values):
    """Booleans as ConsumeBool reads them: from the end of the data, the
    first one last."""
    return bytes(1 if v else 0 for v in reversed(values))


INFO = (
    "[Picture Info]\r\nKYN_Version=3.13\r\nDate&TimeBin=946684800\r\nTimeSpent=1.500\r\n"
    "GraphName=IVC\r\nDesigner=lab\r\nChipName=chip 7\r\nCircuitName=J1\r\n"
    "Comment0=first line\r\nComment1=second line\r\nCommentLines=2\r\nUnitX=mA\r\nUnitY=V\r\n"
    "NumberOfCurves=2\r\nNumberOfPointsInCurve0=3\r\nNameOfCurve0=Junction\r\n"
    "NumberOfPointsInCurve1=2\r\nNameOfCurve1=Mirror\r\n"
    "[Setup]\r\nScaleAuto=1\r\nSwapXY_Axes=0\r\nRescalePlotAfterMeasurement=1\r\n"
    "[Settings]\r\nCurrent0Gain=1\r\nGetCurrent0Input=-1\r\nKindOfCurrent0=2\r\n"
    "AboutCurrent0=sweep\r\nVoltage0Gain=1\r\nKindOfVoltage0=1\r\nAboutVoltage0=Junction\r\n"
)
DAT_SORTED = "1\t2\t5\t6\r\n3.5\t-4\t7\t8\r\n0.001\t1e+06\r\n"
DAT_UNSORTED = "           1\t           2\t           5\t           6\r\n" \
               "         3.5\t          -4\t           7\t           8\r\n" \
               "       0.001\t       1e+06\t            \t            \r\n"
DAT_NO_INFO = "1 2 3 4\r\n5 6 7 8\r\n9 10 11 12\r\n"


def dat_corpora():
    for name, dat in [("sorted", DAT_SORTED), ("unsorted", DAT_UNSORTED)]:
        for add in (False, True):
            seed = random_length(INFO.encode()) + dat.encode() + bools(add, True, True)
            put("fuzz_dat_file", f"{name}_{'add' if add else 'open'}", seed)
    put("fuzz_dat_file", "no_info", random_length(b"") + DAT_NO_INFO.encode() +
        bools(False, False, True))
    put("fuzz_dat_file", "comma", random_length(INFO.encode()) +
        b"1,2,5,6\r\n3.5,-4,7,8\r\n0.001,1e+06\r\n" + bools(False, True, True))
    # The older in-memory target: flags, section, key, info, DAT.
    for name, dat in [("sorted", DAT_SORTED), ("no_info", DAT_NO_INFO)]:
        seed = random_length(b"Picture Info") + random_length(b"NumberOfCurves") + \
            random_length(INFO.encode() if name != "no_info" else b"") + dat.encode() + bytes([1])
        put("fuzz_dat", name, seed)


class Dxb:
    def __init__(self):
        self.b = bytearray(b"AutoCAD DXB 1.0\r\n\x1a\x00")

    def u8(self, v):
        self.b += bytes([v & 0xFF])
        return self

    def u16(self, v):
        self.b += struct.pack("<H", v & 0xFFFF)
        return self

    def u32(self, v):
        self.b += struct.pack("<I", v & 0xFFFFFFFF)
        return self

    def f32(self, v):
        self.b += struct.pack("<f", v)
        return self

    def text(self, s):
        self.b += s.encode() + b"\x00"
        return self

    def polyline(self, vertices):
        self.u8(19).u16(0)
        for x, y in vertices:
            self.u8(20).u16(x).u16(y)
        return self.u8(17)

    def program_trailer(self, left, bottom):
        at = len(self.b)
        self.b += b"KYN's DXB      \x00"
        self.u16(left).u16(bottom).u32(1234567890)
        for t in ("mA", "V", "graph", "designer", "chip", "circuit", "line one\r\nline two\r\n"):
            self.u16(0).text(t)
        self.u16(0).u16(100).u16(200).u32(0).u32(0)
        self.u16(3)
        self.u16(2).u16(0).text("sweep").u16(0).u32(0)
        self.u16(0)
        self.u16(1).u16(0).text("const").u16(0).u32(0)
        self.u16(0).u16(2)
        self.u16(1).u16(0).text("voltmeter")
        self.u16(0)
        return at

    def mapping_offset(self, offset, version, width, height, min_x, min_y, x_per, y_per):
        self.u16(0).u32(offset).u16(version).u16(width).u16(height)
        return self.f32(min_x).f32(min_y).f32(x_per).f32(y_per)

    def mapping_corner(self, w, left, bottom, width, height, min_x, min_y, x_per, y_per):
        self.u16(w).u16(0).u16(left).u16(bottom).u16(width).u16(height)
        return self.f32(min_x).f32(min_y).f32(x_per).f32(y_per)


def dxb_corpora():
    d = Dxb()
    d.polyline([(1500, 3600), (1600, 4200), (1700, 4800), (1800, 0), (1900, 6000)]).u8(0)
    at = d.program_trailer(50, 400)
    d.mapping_offset(at, 513, 600, 300, -1, -2, 0.25, 0.5)
    program = bytes(d.b)
    d = Dxb()
    d.polyline([(20, 120), (110, 360), (30, 120), (40, 120), (50, 120)])
    d.polyline([(60, 120), (70, 120), (80, 120), (90, 120), (100, 120)]).u8(0)
    for t in ("1/15/99", "chipX", "I, mA", "U, mV", "first", "second"):
        d.text(t)
    d.mapping_corner(1, 10, 300, 640, 200, 0, 0, 1, 1)
    other = bytes(d.b)
    for name, data in [("program_trailer", program), ("text_trailer", other)]:
        put("fuzz_dxb_file", name + "_open", data + bools(False))
        put("fuzz_dxb_file", name + "_add", data + bools(True))
        # The in-memory target takes a flags byte, then the bytes after the
        # 18-byte header it adds itself when asked.
        put("fuzz_dxb", name, bytes([1]) + data[19:])
        put("fuzz_dxb", name + "_whole", bytes([0]) + data)


SETTINGS = (
    "[Setup]\r\nWindowPositionLeft=10\r\nWindowPositionTop=20\r\nWindowPositionRight=810\r\n"
    "WindowPositionBottom=620\r\nGridX=5\r\nSmallTicksX=4\r\nGridY=5\r\nSmallTicksY=4\r\n"
    "BigTickSize=-8\r\nSmallTickSize=4\r\nAxesCaptionFontSize=10\r\n"
    "AxesCaptionFontName=Arial\r\nSwapXY_Axes=0\r\nRescalePlotAfterMeasurement=1\r\n"
    "[Graphics]\r\nPenWidth=1\r\nCurveColor[0]=255,0,0,0,0\r\nCurveColor[1]=0,0,255,1,2\r\n"
    "GraphSymbolSize=3\r\n"
    "[Measure]\r\nCurrentMesureMethod=0\r\nDelayAfterJumpToStart=100\r\nSystemDecayTime=5\r\n"
    "MaxDACStep=64\r\nPrimitiveGeneratorStep=16\r\nInteractionTime=250\r\nStopAfterEachCurve=0\r\n"
    "[Print]\r\nMarginLeft=20\r\nMarginRight=10\r\nMarginTop=10\r\nMarginBottom=10\r\n"
    "RatioXY=1.5\r\nPageLayout=0\r\n"
    "[DataFile]\r\nDelimitterID=2\r\nColumnWidth=12\r\nsort=1\r\n"
    "[Math]\r\nGetCurrentAveragingTimes=5\r\nGetCurrentAveragingStart=1\r\n"
    "GetVoltageAveragingTimes=9\r\nGetVoltageAveragingStart=2\r\nTurboAveraging=1\r\n"
    "TA_SampleRate=10000\r\nSmoothParameter=3\r\n"
    "[Virtual Currents]\r\nVirtCurr[000].Kind=2\r\nVirtCurr[000].DACSlot=0\r\n"
    "VirtCurr[000].DACChan=0\r\nVirtCurr[000].R=1000\r\nVirtCurr[000].Comment=bias\r\n"
    "[Virtual Voltages]\r\nVirtVolt[000].Kind=1\r\nVirtVolt[000].ADCSlot=0\r\n"
    "VirtVolt[000].ADCChan=1\r\nVirtVolt[000].ADCGain=1\r\nVirtVolt[000].Comment=Junction\r\n"
)


def settings_corpora():
    put("fuzz_settings", "kyn", SETTINGS)
    put("fuzz_settings", "hand_edited",
        "; notes\r\n[ setup ]\r\ngridx = \"7\"\r\nGridX=0\r\n\r\n[Math]\r\nSmoothParameter=?\r\n"
        "[Graphics]\r\nCurveColor[3]=300,0,0,7\r\n[Setup]\r\nWindowPositionLeft=-4")
    put("fuzz_settings", "empty", "")
    put("fuzz_ini", "kyn", SETTINGS)
    put("fuzz_ini", "info", INFO)


NIDAQ = (
    "[DAQ]\r\nSCXI Configuration File=SCXI.ini\r\n"
    "[Device 1]\r\nType=AT-MIO-16X\r\nBase I/O Address=0x220\r\nInterrupt Level=5\r\n"
    "[Device 3]\r\nType=Lab-PC+\r\nBase I/O Address=0x260\r\n"
)
SCXI = "[SCXI Chassis 1]\r\nType=SCXI-1000\r\nCommunication Path=1\r\n" \
       "[SCXI Module 1-1]\r\nType=SCXI-1124\r\nDevice=1\r\n"


def discovery_corpora():
    put("fuzz_discovery", "devices", random_length(NIDAQ.encode()) + SCXI.encode())
    put("fuzz_discovery", "no_scxi", random_length(NIDAQ.encode()))
    put("fuzz_gains", "list", "0.5 1 2 5 10 20 50 100")


def entry_corpora():
    for name, text in [("user", "-u:Anna -i:/tmp/kyn.ini\n"),
                       ("quoted", "-u:\"Anna Berg\"\r\n-d:libbenchsim.so -i:kyn.ini"),
                       ("empty_value", "-u: -x")]:
        put("fuzz_entry", name, text)
        put("fuzz_options", name, text)


def journal_corpora():
    # After the first line, which the target writes itself.
    settings = "[Virtual Currents]\r\nVirtCurr[000].kind=2\r\n"
    body = "S %d\n%s\n" % (len(settings), settings)
    body += "I 946684800\t0\tIVC\tA\tV\tlab\tchip\tJ1\tline one\\r\\n\n"
    body += "N 0 Junction\nN 1 Mirror\n"
    for i in range(4):
        body += "P 0 %d %08x %08x\n" % (i, 0x3a83126f + i, 0x3c23d70a)
        body += "P 1 %d %08x %08x\n" % (i, 0x3a83126f + i, 0xbc23d70a)
    put("fuzz_journal", "two_curves", body)
    put("fuzz_journal", "cut_line", body + "P 0 4 3a83")


def number_corpora():
    # The numbers the writer makes, and shapes around them.
    for i, text in enumerate(["-0.00152197", "-8.45032e-06", "123456", "-0", "1.5e+10",
                              "0.000123457", "16777217", "1e-45", "+1.5", "0x1p3",
                              "inf", "12345678901234567890"]):
        put("fuzz_number", "n%02d" % i, text)


if __name__ == "__main__":
    number_corpora()
    dat_corpora()
    dxb_corpora()
    settings_corpora()
    discovery_corpora()
    entry_corpora()
    journal_corpora()
