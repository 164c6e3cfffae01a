// Writes DXB drawings for the tests of the readers and of the commands that
// open them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbit::testing {

// Writes DXB files the way a plotter does, little-endian.
class DxbBuilder {
public:
    // The literal is 18 bytes long, 15 of text, then CR, LF and 0x1A; the zero appended after it
    // makes a header of 19 bytes.
    DxbBuilder() { bytes_.assign("AutoCAD DXB 1.0\r\n\x1A", 18).push_back('\0'); }

    // Only the low eight bits are kept. Every other writer except Fill and the literal headers
    // ends up here, and returning the builder lets calls be chained in file order.
    DxbBuilder& U8(unsigned v) {
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    // The low byte goes first, so 0x1234 becomes 34 12; bits above the sixteenth are dropped.
    DxbBuilder& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    DxbBuilder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // The bit pattern is written, not a converted number: 1.0f is 0x3F800000 and becomes 00 00 80
    // 3F.
    DxbBuilder& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
    DxbBuilder& F64(double v) {
        const auto u = std::bit_cast<std::uint64_t>(v);
        return U32(static_cast<std::uint32_t>(u)).U32(static_cast<std::uint32_t>(u >> 32));
    }
    // The terminating zero is added here, so "mA" takes three bytes.
    DxbBuilder& Text(std::string_view s) {
        bytes_.append(s);
        return U8(0);
    }
    DxbBuilder& Fill(std::size_t n, unsigned v = 0xAB) {
        bytes_.append(n, static_cast<char>(v));
        return *this;
    }

    // 19 opens the record, 20 precedes each vertex and 17 closes it. Two vertices take 3 + 2 * 5 +
    // 1 = 14 bytes, and an empty list still gives the opening and the end.
    DxbBuilder& Polyline(const std::vector<std::pair<unsigned, unsigned>>& vertices) {
        U8(19).U16(0);
        for (const auto& [x, y] : vertices)
            U8(20).U16(x).U16(y);
        return U8(17);
    }
    // The codes are those of Polyline, but a vertex takes 17 bytes instead of 5. Nothing written
    // here announces the wider coordinates, so a reader has to know of them beforehand.
    DxbBuilder& RealPolyline(const std::vector<std::pair<double, double>>& vertices) {
        U8(19).U16(0);
        for (const auto& [x, y] : vertices)
            U8(20).F64(x).F64(y);
        return U8(17);
    }

    // The program's trailer; returns its offset, where the plot's frame
    // corner is found 16 bytes on.
    std::size_t ProgramTrailer(std::int16_t left, std::int16_t bottom) {
        return ProgramTrailer(left, bottom, "sweep", "const", "voltmeter");
    }
    // The same trailer with the descriptions of the two currents and the
    // voltmeter it carries.
    std::size_t ProgramTrailer(std::int16_t left, std::int16_t bottom, std::string_view sweep,
                               std::string_view constant, std::string_view voltmeter) {
        // Taken before anything is appended, so it points at the first byte of the signature. The
        // signature fills 16 bytes with its zero, which puts `left` at offset 16 and `bottom` at
        // 18.
        const std::size_t at = bytes_.size();
        bytes_.append("KYN's DXB      ", 15).push_back('\0');
        // The casts keep the two's complement bits, so a corner of -1 is written as FF FF.
        U16(static_cast<std::uint16_t>(left)).U16(static_cast<std::uint16_t>(bottom));
        U32(1234567890);
        U16(0).Text("mA");
        U16(0).Text("V");
        U16(0).Text("graph");
        U16(0).Text("designer");
        U16(0).Text("chip");
        U16(0).Text("circuit");
        U16(0).Text("line one\r\nline two\r\n");
        U16(0).U16(100).U16(200).U32(0).U32(0);
        // This count must match the entries that follow: kinds 2, 0 and 1. An entry of kind 0 is
        // its number alone, while the others carry a description and further fields.
        U16(3);                                  // currents
        U16(2).U16(0).Text(sweep).U16(0).U32(0); // kind 2
        U16(0);                                  // kind 0: nothing more
        U16(1).U16(0).Text(constant).U16(0).U32(0);
        // The 2 likewise counts the entries below, one with the voltmeter's description and one of
        // kind 0.
        U16(0).U16(2); // voltages
        U16(1).U16(0).Text(voltmeter);
        U16(0);
        return at;
    }

    DxbBuilder& MappingOffset(std::uint32_t offset, unsigned version, unsigned width,
                              unsigned height, float minX, float minY, float xPer, float yPer) {
        return U16(0)
            .U32(offset)
            .U16(version)
            .U16(width)
            .U16(height)
            .F32(minX)
            .F32(minY)
            .F32(xPer)
            .F32(yPer);
    }
    // This record is 28 bytes long, like the one from MappingOffset, and has width, height and the
    // four floats at the same places. Here `left` and `bottom` stand where the other has the upper
    // half of its offset and its version.
    DxbBuilder& MappingCorner(unsigned w, unsigned left, unsigned bottom, unsigned width,
                              unsigned height, float minX, float minY, float xPer, float yPer) {
        return U16(w)
            .U16(0)
            .U16(left)
            .U16(bottom)
            .U16(width)
            .U16(height)
            .F32(minX)
            .F32(minY)
            .F32(xPer)
            .F32(yPer);
    }

    // The reference stays tied to the builder: later writes change what it shows, and it must not
    // outlive the builder.
    const std::string& bytes() const { return bytes_; }

private:
    // The content holds zero bytes from the header on, so its length has to come from size(); read
    // as a C string it would stop after 18 bytes.
    std::string bytes_;
};

} // namespace quorbit::testing
