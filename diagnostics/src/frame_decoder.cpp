// Frame layouts of the functions the master uses (1-6, 15, 16) and of exception responses.
#include "talvex/diagnostics/frame_decoder.hpp"

#include <cstdio>

#include "talvex/crc16.hpp"

namespace talvex::diagnostics {
namespace {

std::uint16_t word(const std::uint8_t* b) {
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

bool isBitFunction(std::uint8_t f) {
    return f == 1 || f == 2 || f == 5 || f == 15;
}

void unpackBits(const std::uint8_t* data, std::size_t bits, std::vector<std::uint16_t>& out) {
    for (std::size_t i = 0; i < bits; ++i)
        out.push_back(static_cast<std::uint16_t>((data[i / 8] >> (i % 8)) & 1));
}

void decodeRequest(const std::uint8_t* b, std::size_t n, DecodedFrame& d) {
    d.hasAddress = true;
    d.address = word(b + 2);
    switch (d.function) {
        case 1:
        case 2:
        case 3:
        case 4:
            d.count = word(b + 4);
            break;
        case 5:
        case 6:
            d.count = 1;
            d.values.push_back(d.function == 5 ? static_cast<std::uint16_t>(word(b + 4) == 0xFF00)
                                               : word(b + 4));
            break;
        default: {  // 15, 16
            d.count = word(b + 4);
            const std::size_t dataBytes = b[6];
            if (d.function == 16) {
                for (std::size_t i = 0; i + 1 < dataBytes && 7 + i + 1 < n; i += 2)
                    d.values.push_back(word(b + 7 + i));
            } else {
                unpackBits(b + 7, std::min<std::size_t>(d.count, dataBytes * 8), d.values);
            }
        }
    }
}

void decodeResponse(const std::uint8_t* b, DecodedFrame& d) {
    switch (d.function) {
        case 1:
        case 2:
            unpackBits(b + 3, std::size_t(b[2]) * 8, d.values);
            break;
        case 3:
        case 4:
            for (std::size_t i = 0; i + 1 < b[2]; i += 2) d.values.push_back(word(b + 3 + i));
            d.count = static_cast<std::uint16_t>(b[2] / 2);
            break;
        case 5:
        case 6:
            d.hasAddress = true;
            d.address = word(b + 2);
            d.count = 1;
            d.values.push_back(d.function == 5 ? static_cast<std::uint16_t>(word(b + 4) == 0xFF00)
                                               : word(b + 4));
            break;
        default:  // 15, 16: address and quantity written
            d.hasAddress = true;
            d.address = word(b + 2);
            d.count = word(b + 4);
    }
}

bool knownFunction(std::uint8_t f) {
    return (f >= 1 && f <= 6) || f == 15 || f == 16;
}

}  // namespace

std::size_t requestLength(const std::uint8_t* b, std::size_t n) {
    if (n < 2) return 0;
    const std::uint8_t f = b[1];
    if (f >= 1 && f <= 6) return 8;
    if (f == 15 || f == 16) return n >= 7 ? 9u + b[6] : 0;
    return 0;
}

std::size_t responseLength(const std::uint8_t* b, std::size_t n) {
    if (n < 2) return 0;
    const std::uint8_t f = b[1];
    if (f & 0x80) return 5;
    if (f >= 1 && f <= 4) return n >= 3 ? 5u + b[2] : 0;
    if (f == 5 || f == 6 || f == 15 || f == 16) return 8;
    return 0;
}

DecodedFrame decodeFrame(const std::uint8_t* b, std::size_t n, bool asRequest) {
    DecodedFrame d;
    if (b == nullptr || n == 0) return d;
    d.kind = FrameKind::Unknown;
    d.slave = b[0];
    if (n < 2) return d;
    d.function = static_cast<std::uint8_t>(b[1] & 0x7F);
    d.crcOk = crcMatches(b, n);
    if (!knownFunction(d.function) && !(b[1] & 0x80)) return d;
    if (!asRequest && (b[1] & 0x80)) {
        if (n != 5) return d;
        d.kind = FrameKind::Exception;
        d.exceptionCode = b[2];
        return d;
    }
    if (!knownFunction(d.function) || (b[1] & 0x80)) return d;
    if (asRequest) {
        if (requestLength(b, n) != n) return d;
        d.kind = FrameKind::Request;
        decodeRequest(b, n, d);
        return d;
    }
    if (responseLength(b, n) != n) return d;
    d.kind = FrameKind::Response;
    decodeResponse(b, d);
    return d;
}

namespace {

// The words of the descriptions: a language table key and the English the command line and the files
// always use. The window looks the keys up in its language.
struct Word {
    const char* key;
    const char* english;
};

// A function or exception code's name.
struct CodeWord {
    unsigned code;
    Word word;
};

constexpr CodeWord kFunctionWords[] = {
    {1, {"IDS_Diag_Fn1", "read coils"}},
    {2, {"IDS_Diag_Fn2", "read discrete inputs"}},
    {3, {"IDS_Diag_Fn3", "read holding registers"}},
    {4, {"IDS_Diag_Fn4", "read input registers"}},
    {5, {"IDS_Diag_Fn5", "write single coil"}},
    {6, {"IDS_Diag_Fn6", "write single register"}},
    {15, {"IDS_Diag_Fn15", "write multiple coils"}},
    {16, {"IDS_Diag_Fn16", "write multiple registers"}},
};
constexpr CodeWord kExceptionWords[] = {
    {1, {"IDS_Diag_Ex1", "illegal function"}},
    {2, {"IDS_Diag_Ex2", "illegal data address"}},
    {3, {"IDS_Diag_Ex3", "illegal data value"}},
    {4, {"IDS_Diag_Ex4", "slave device failure"}},
    {5, {"IDS_Diag_Ex5", "acknowledge"}},
    {6, {"IDS_Diag_Ex6", "slave device busy"}},
    {7, {"IDS_Diag_Ex7", "negative acknowledge"}},
    {8, {"IDS_Diag_Ex8", "memory parity error"}},
    {10, {"IDS_Diag_Ex10", "gateway path unavailable"}},
    {11, {"IDS_Diag_Ex11", "gateway target device failed to respond"}},
};
constexpr Word kFunctionOther{"IDS_Diag_FnOther", "function 0x%1"};
constexpr Word kExceptionOther{"IDS_Diag_ExOther", "exception 0x%1"};
constexpr Word kNoResponse{"IDS_Diag_NoResponse", "no response"};
constexpr Word kUnexpectedLength{"IDS_Diag_UnexpectedLength", "%1, unexpected length"};
constexpr Word kUnreadable{"IDS_Diag_Unreadable", "unreadable"};
constexpr Word kException{"IDS_Diag_Exception", "exception %1 (%2)"};
constexpr Word kWritten{"IDS_Diag_Written", "written %1"};
constexpr Word kRegister{"IDS_Diag_OneRegister", "1 register:"};
constexpr Word kRegisters{"IDS_Diag_Registers", "%1 registers:"};
constexpr Word kBit{"IDS_Diag_OneBit", "1 bit:"};
constexpr Word kBits{"IDS_Diag_Bits", "%1 bits:"};
constexpr Word kBadCrc{"IDS_Diag_BadCrc", "%1, bad CRC"};

// The word in words' language (English without words), %1 and %2 filled in.
std::string say(const Word& w, const DescribeWords& words, std::string_view v1 = {},
                std::string_view v2 = {}) {
    std::string text = words ? words(w.key) : std::string(w.english);
    for (auto [mark, value] : {std::pair{std::string_view("%1"), v1}, {std::string_view("%2"), v2}})
        if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

}  // namespace

std::string functionName(std::uint8_t function, const DescribeWords& words) {
    for (const CodeWord& w : kFunctionWords)
        if (w.code == function) return say(w.word, words);
    return say(kFunctionOther, words, hex2(function));
}

std::string exceptionName(std::uint8_t code, const DescribeWords& words) {
    for (const CodeWord& w : kExceptionWords)
        if (w.code == code) return say(w.word, words);
    return say(kExceptionOther, words, hex2(code));
}

std::string describe(const DecodedFrame& d, const DescribeWords& words) {
    std::string out;
    auto values = [&](bool bits) {
        const std::size_t n = d.values.size();
        out += n == 1 ? say(bits ? kBit : kRegister, words)
                      : say(bits ? kBits : kRegisters, words, std::to_string(n));
        for (std::size_t i = 0; i < n && i < 8; ++i) out += " " + std::to_string(d.values[i]);
        if (n > 8) out += " ...";
    };
    const bool bits = isBitFunction(d.function);
    switch (d.kind) {
        case FrameKind::Empty:
            return say(kNoResponse, words);
        case FrameKind::Unknown:
            out = d.function != 0 ? say(kUnexpectedLength, words, functionName(d.function, words))
                                  : say(kUnreadable, words);
            break;
        case FrameKind::Exception:
            out = say(kException, words, std::to_string(d.exceptionCode),
                      exceptionName(d.exceptionCode, words));
            break;
        case FrameKind::Request:
            if (d.function == 5 || d.function == 6) {
                out = functionName(d.function, words) + " " + std::to_string(d.address) + " = " +
                      std::to_string(d.values[0]);
                break;
            }
            out = functionName(d.function, words) + " " + std::to_string(d.address) + "+" +
                  std::to_string(d.count);
            if (!d.values.empty()) {
                out += " = ";
                values(bits);
            }
            break;
        case FrameKind::Response:
            if (d.function == 5 || d.function == 6)
                out = say(kWritten, words, std::to_string(d.address) + " = " + std::to_string(d.values[0]));
            else if (d.hasAddress)
                out = say(kWritten, words, std::to_string(d.address) + "+" + std::to_string(d.count));
            else
                values(bits);
            break;
    }
    if (!d.crcOk) out = say(kBadCrc, words, out);
    return out;
}

std::vector<std::string_view> describeWordKeys() {
    std::vector<std::string_view> keys;
    for (const CodeWord& w : kFunctionWords) keys.push_back(w.word.key);
    for (const CodeWord& w : kExceptionWords) keys.push_back(w.word.key);
    for (const Word* w : {&kFunctionOther, &kExceptionOther, &kNoResponse, &kUnexpectedLength, &kUnreadable,
                          &kException, &kWritten, &kRegister, &kRegisters, &kBit, &kBits, &kBadCrc})
        keys.push_back(w->key);
    return keys;
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        if (i) out.push_back(' ');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

}  // namespace talvex::diagnostics
