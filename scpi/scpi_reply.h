// Reading what an instrument answers. A reply is outside data: every parser
// here looks only at the bytes it is given, takes no memory in proportion
// to anything the reply claims, and refuses what is not exactly the form
// it expects.
//
// Numbers come in the SCPI forms <NR1>, <NR2> and <NR3> ("+1.234567E-03",
// "-12", "0.5"); Lakeshore controllers answer the same forms. A reading of
// 9.9E37 or above is the instruments' overflow mark (and 9.91E37 their "not
// a number"): the caller sees it as a number and decides (see IsOverflow).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qscpi {

// Blanks, CR and LF at both ends taken off.
std::string_view TrimReply(std::string_view reply);

// One number, the whole reply (blanks and terminators around it allowed).
bool ParseReplyNumber(std::string_view reply, double& value);

// The overflow mark of a reading (9.9E37, 9.91E37, or more).
inline bool IsOverflow(double value) {
    return value >= 9.9e37 || value <= -9.9e37;
}

// Comma-separated numbers: exactly `count` of them, written into values only
// when all are good.
bool ParseReplyList(std::string_view reply, double* values, std::size_t count);

// An entry of the error queue: <code>,"<message>" (a 2450 or DMM6500 adds
// ";<severity>;<time>" inside the quotes). False when the reply has not
// that form.
bool ParseErrorReply(std::string_view reply, int& code, std::string& message);

// The model field of an *IDN? answer, with "MODEL " in front taken off:
// "KEITHLEY INSTRUMENTS INC.,MODEL 2182A,1234567,C02" gives "2182A",
// "LSCI,MODEL336,..." gives "336". Empty when the answer has no such field.
std::string IdnModel(std::string_view idn);

// A Standard Event Status Register value (0-255) from *ESR?; false when the
// reply is no such number.
bool ParseStatusByte(std::string_view reply, int& value);

} // namespace qscpi
