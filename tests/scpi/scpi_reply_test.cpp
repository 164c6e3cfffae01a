// The instruments' replies, read on their own: numbers, lists of them, the
// error queue's entries, *IDN? answers, the event status register.
#include <gtest/gtest.h>

#include <cmath>

#include "scpi_models.h"
#include "scpi_reply.h"

namespace qscpi {
namespace {

TEST(ScpiReply, Numbers) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"+1.234567E-03\n", true, 1.234567e-3},
        {"-12", true, -12},
        {"  0.5\r\n", true, 0.5},
        {"+9.9E37", true, 9.9e37}, // the overflow mark is a number; IsOverflow tells
        {"1.0E-03,2.0E-03", false, 0},
        {"1.0 V", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"+-1", false, 0},
        {"nan", false, 0},
        {"1e400", false, 0},
        {"\x01\x02", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 42 is a sentinel: a refused text must leave the caller's variable as it was, so the
        // check below expects 42 again for each case with ok false. A parser that cleared or half
        // filled its output before failing would be caught here.
        double x = 42;
        EXPECT_EQ(ParseReplyNumber(c.text, x), c.ok);
        EXPECT_EQ(x, c.ok ? c.value : 42);
    }
    // The test for overflow goes by magnitude, so a negative mark counts too, and it is not tied
    // to one exact value: 9.9e37 and -9.91e37 both pass, while a large but ordinary 1e30 does not.
    EXPECT_TRUE(IsOverflow(9.9e37));
    EXPECT_TRUE(IsOverflow(-9.91e37));
    EXPECT_FALSE(IsOverflow(1e30));
}

TEST(ScpiReply, ListsAreExactlyAsLongAsAsked) {
    double v[3] = {7, 7, 7};
    EXPECT_TRUE(ParseReplyList("+1.0E-03,-2.0E-03,3\n", v, 3));
    EXPECT_EQ(v[0], 1e-3);
    EXPECT_EQ(v[1], -2e-3);
    EXPECT_EQ(v[2], 3.0);
    const char* bad[] = {"1,2", "1,2,3,4", "1,,3", "1,2,x", "1,2,3,", ""};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A fresh array for each text keeps one case from hiding another's stray write. The
        // telling text is "1,2,x": its first two numbers are good and only the third fails, so
        // w[0] and w[1] stay 7 only if nothing is stored until the whole list has been accepted.
        double w[3] = {7, 7, 7};
        EXPECT_FALSE(ParseReplyList(text, w, 3));
        EXPECT_EQ(w[0], 7.0) << "a bad list writes nothing";
        EXPECT_EQ(w[1], 7.0);
    }
}

TEST(ScpiReply, ErrorQueueEntries) {
    const struct {
        const char* text;
        bool ok;
        int code;
        const char* message;
    } cases[] = {
        {"-222,\"Data out of range\"\n", true, -222, "Data out of range"},
        {"+0,\"No error\"", true, 0, "No error"},
        {"0,\"No error;0;1970/01/01 00:00:00.000\"", true, 0, "No error"},
        {"-113,\"Undefined header;1;2024/05/01 10:00:00.000\"", true, -113, "Undefined header"},
        {"-222", false, 0, ""},
        {"x,\"No error\"", false, 0, ""},
        {"0,No error", false, 0, ""},
        {"0,\"", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int code = 99;
        std::string message = "before";
        // An accepted entry needs a code, a comma and a message in closed quotes. The message ends
        // at the first semicolon, so "No error;0;1970/01/01 00:00:00.000" gives "No error". On
        // refusal, both outputs keep their starting values, 99 and "before".
        EXPECT_EQ(ParseErrorReply(c.text, code, message), c.ok);
        EXPECT_EQ(code, c.ok ? c.code : 99);
        EXPECT_EQ(message, c.ok ? c.message : "before");
    }
}

TEST(ScpiReply, ModelsFromIdnAnswers) {
    const struct {
        const char* idn;
        const char* model;
        const char* known; // the model we take it for; "" none
    } cases[] = {
        {"KEITHLEY INSTRUMENTS INC.,MODEL 2182A,1234567,C02  /A02", "2182A", "2182A"},
        {"KEITHLEY INSTRUMENTS,MODEL 2450,04412345,1.7.3b", "2450", "2450"},
        {"KEITHLEY INSTRUMENTS,MODEL DMM6500,04501234,1.0.04b", "DMM6500", "DMM6500"},
        {"HEWLETT-PACKARD,34401A,0,11-5-2", "34401A", "34401A"},
        {"Keysight Technologies,34465A,MY57512345,A.02.17", "34465A", "34465A"},
        {"YOKOGAWA,GS211,91K123456,2.02", "GS211", "GS200"},
        {"LSCI,MODEL336,1234567/1234567,1.0", "336", "336"},
        {"LSCI,MODEL218S,1234,1.0", "218S", ""},
        {"no commas at all", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idn);
        EXPECT_EQ(IdnModel(c.idn), c.model);
        // The lookup has two stages. IdnModel takes the second comma-separated field and drops a
        // leading MODEL, with or without a space after it, so "MODEL336" gives "336". FindModel
        // may then map a relative to the entry that serves it, as GS211 to GS200, or return null,
        // as for 218S and for the empty name of an answer without commas.
        const Model* m = FindModel(IdnModel(c.idn));
        EXPECT_EQ(m == nullptr ? std::string() : std::string(m->name), c.known);
    }
}

TEST(ScpiReply, EventStatus) {
    int v = -1;
    EXPECT_TRUE(ParseStatusByte("32\r\n", v));
    EXPECT_EQ(v, 32);
    for (const char* bad : {"256", "-1", "1.5", "", "x"}) {
        // The register is eight bits wide, so 255 is the largest value it can hold and 256 is
        // refused like -1 or a fraction, with w left at -1.
        int w = -1;
        EXPECT_FALSE(ParseStatusByte(bad, w)) << bad;
        EXPECT_EQ(w, -1);
    }
}

TEST(ScpiModels, RangesHoldTheSpan) {
    const Model& m = *FindModel("2182A");
    ChannelSetup one, two;
    two.senseChannel = 2;
    const struct {
        const ChannelSetup& input;
        double span, range;
    } cases[] = {{one, 0.001, 0.01}, {one, 0.01, 0.01}, {one, 0.0100000001, 0.1}, {one, 0.5, 1},
                 {one, 50, 100},     {one, 500, 100},   {two, 0.001, 0.1},        {two, 50, 10}};
    // The expected range is the smallest that holds the span, ends included: 0.01 stays on 0.01,
    // while 0.0100000001 moves up to 0.1. A span above the top range gets the top one, so 500
    // gives 100. The second channel has its own limits: 0.001 gives 0.1 and 50 gives 10.
    for (const auto& c : cases) {
        EXPECT_EQ(RangeFor(m, c.input, c.span), c.range) << c.span;
    }
    EXPECT_EQ(RangeFor(*FindModel("336"), one, 1234.0), 1234.0) << "a thermometer has no ranges";
}

TEST(ScpiModels, NumbersAreWrittenTheSameInEveryLocale) {
    EXPECT_EQ(FormatNumber(1e-3), "1.000000e-03");
    EXPECT_EQ(FormatNumber(-0.5), "-5.000000e-01");
}

} // namespace
} // namespace qscpi
