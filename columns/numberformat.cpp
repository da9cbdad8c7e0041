// Number cells in the form of "% -*.*le": a blank or '-', the digits rounded
// to the precision, 'e', the exponent's sign and at least two exponent
// digits, then blanks up to the width; "inf" and "nan" with the same sign
// rule.
//
// The digits are the exact binary value rounded to P+1 significant digits,
// ties to even (the rounding printf does). Up to 17 significant digits and
// for magnitudes whose scaling by a power of ten stays within 128-bit
// integers, they are worked out here exactly: v = m 2^q times 10^s, split
// into its integer part and the comparison of the rest with one half. Every
// other number goes through std::to_chars, which rounds the same way.
//
// Cells of up to 9 significant digits (the common 5 among them) first try a
// shortcut: one floating-point scaling by an exactly held power of ten, whose
// single rounding error is far below the distance that decides the rounding
// unless the scaled value lies next to a half-integer; only then, and outside
// the powers' range, the exact rounding above decides.

#include "columns/numberformat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace enzolt {

namespace {

using u128 = unsigned __int128;

constexpr int MAX_FAST_DIGITS = 17;  // significant digits worked out here
constexpr int MAX_POW5 = 27;         // 5^27 < 2^63
constexpr int MAX_POW10 = 19;        // 10^19 < 2^64

struct Powers {
    uint64_t five[MAX_POW5 + 1];
    uint64_t ten[MAX_POW10 + 1];
    constexpr Powers() : five(), ten() {
        five[0] = 1;
        for (int i = 1; i <= MAX_POW5; i++) five[i] = five[i - 1] * 5;
        ten[0] = 1;
        for (int i = 1; i <= MAX_POW10; i++) ten[i] = ten[i - 1] * 10;
    }
};

constexpr Powers POWERS;

// Integer part of m 2^q 10^s and how the rest compares with one half (-1
// below, 0 equal, 1 above); false when the method's range is left.
bool scaled(uint64_t m, int q, int s, uint64_t& ipart, int& half) {
    if (s >= 0) {
        if (s > MAX_POW5) return false;
        const u128 x = static_cast<u128>(m) * POWERS.five[s];  // below 2^116
        const int shift = q + s;                               // 10^s = 5^s 2^s
        if (shift >= 0) {
            if (shift >= 64 || (x >> (64 - shift)) != 0) return false;
            ipart = static_cast<uint64_t>(x << shift);
            half = -1;
            return true;
        }
        const int r = -shift;
        if (r < 64) {  // 1 <= r <= 63, the common case: in 64-bit halves
            const uint64_t lo = static_cast<uint64_t>(x), hi = static_cast<uint64_t>(x >> 64);
            if ((hi >> r) != 0) return false;
            const uint64_t rest = lo & ((uint64_t{1} << r) - 1), halfway = uint64_t{1} << (r - 1);
            ipart = (lo >> r) | (hi << (64 - r));
            half = rest < halfway ? -1 : rest == halfway ? 0 : 1;
            return true;
        }
        if (r >= 128) {  // below 2^116 / 2^128
            ipart = 0;
            half = -1;
            return true;
        }
        const u128 ip = x >> r;
        if ((ip >> 64) != 0) return false;
        const u128 rest = x & ((static_cast<u128>(1) << r) - 1);
        const u128 halfway = static_cast<u128>(1) << (r - 1);
        ipart = static_cast<uint64_t>(ip);
        half = rest < halfway ? -1 : rest == halfway ? 0 : 1;
        return true;
    }
    const int t = -s;
    if (t > MAX_POW10) return false;
    u128 num = m;
    u128 den = POWERS.ten[t];
    if (q >= 0) {
        if (q > 74) return false;  // m 2^q below 2^127
        num <<= q;
    } else {
        if (-q > 63) return false;  // 10^t 2^-q below 2^127
        den <<= -q;
    }
    const u128 ip = num / den;
    if ((ip >> 64) != 0) return false;
    const u128 twice = (num - ip * den) << 1;
    ipart = static_cast<uint64_t>(ip);
    half = twice < den ? -1 : twice == den ? 0 : 1;
    return true;
}

// |v| (finite, not zero) rounded to `digits` significant digits: the digits
// as an integer n (10^(digits-1) <= n < 10^digits) and the decimal exponent;
// false when the method's range is left.
bool roundedDecimal(double v, int digits, uint64_t& n, int& exponent) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    const int field = static_cast<int>((u >> 52) & 0x7ff);
    uint64_t m = u & 0x000fffffffffffffu;
    int q = -1074;
    if (field != 0) {
        m |= 0x0010000000000000u;
        q = field - 1075;
    }
    const int e2 = q + 63 - __builtin_clzll(m);  // floor(log2 |v|)
    int e = (e2 * 78913) >> 18;                  // about floor(e2 log10 2)
    const uint64_t low = POWERS.ten[digits - 1], high = POWERS.ten[digits];
    for (int tries = 0; tries < 3; tries++) {
        uint64_t ipart = 0;
        int half = 0;
        if (!scaled(m, q, digits - 1 - e, ipart, half)) return false;
        if (ipart >= high) {
            e++;
            continue;
        }
        if (ipart < low) {
            e--;
            continue;
        }
        if (half > 0 || (half == 0 && (ipart & 1) != 0)) ipart++;
        if (ipart == high) {
            ipart = low;
            e++;
        }
        n = ipart;
        exponent = e;
        return true;
    }
    return false;
}

constexpr int MAX_QUICK_DIGITS = 9;  // the scaled value below 10^9
constexpr int MAX_EXACT_POW10 = 22;  // 10^22 is the largest power of ten a double holds exactly

struct ExactPowers {
    double ten[MAX_EXACT_POW10 + 1];
    constexpr ExactPowers() : ten() {
        ten[0] = 1.0;
        for (int i = 1; i <= MAX_EXACT_POW10; i++) ten[i] = ten[i - 1] * 10.0;
    }
};

constexpr ExactPowers EXACT_POWERS;

// Below 10^9 one rounding of a product or quotient errs by at most
// 10^9 2^-53 (about 1.1e-7); a scaled value whose fraction is farther than
// this from one half rounds as the exact value does.
constexpr double TIE_MARGIN = 1e-6;

// roundedDecimal for digits <= MAX_QUICK_DIGITS by one floating-point
// scaling; false when it cannot tell (next to a tie, subnormal, a power of
// ten out of the exact range): the exact rounding then decides.
bool quickRoundedDecimal(double v, int digits, uint64_t& n, int& exponent) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    const int field = static_cast<int>((u >> 52) & 0x7ff);
    if (field == 0) return false;
    int e = ((field - 1023) * 78913) >> 18;  // about floor(log10 |v|)
    const double low = EXACT_POWERS.ten[digits - 1], high = EXACT_POWERS.ten[digits];
    for (int tries = 0; tries < 3; tries++) {
        const int k = digits - 1 - e;
        if (k > MAX_EXACT_POW10 || k < -MAX_EXACT_POW10) return false;
        const double x = k >= 0 ? v * EXACT_POWERS.ten[k] : v / EXACT_POWERS.ten[-k];
        if (x >= high) {
            e++;
            continue;
        }
        if (x < low) {
            e--;
            continue;
        }
        // An error pushing x across low or high changes nothing: the rounding
        // at the next exponent gives the same digits.
        uint64_t ipart = static_cast<uint32_t>(x);
        const double rest = x - static_cast<double>(ipart);  // exact
        if (std::fabs(rest - 0.5) <= TIE_MARGIN) return false;
        if (rest > 0.5) ipart++;
        if (static_cast<double>(ipart) == high) {
            ipart = static_cast<uint64_t>(low);
            e++;
        }
        n = ipart;
        exponent = e;
        return true;
    }
    return false;
}

// "00" to "99".
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; i++) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};

constexpr DigitPairs PAIRS;

// "e", the sign and at least two digits of exponent; returns the end.
char* writeExponent(char* p, int exponent) {
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    unsigned a = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    if (a >= 100) {
        *p++ = static_cast<char>('0' + a / 100);
        a %= 100;
    }
    std::memcpy(p, PAIRS.text + 2 * a, 2);
    return p + 2;
}

// The digits of n (digits of them) as d.ddd (no point when digits is 1),
// written from the last digit back.
template <typename U>
char* writeMantissa(char* p, U n, int digits) {
    char* const end = p + digits + 1;  // the point moves the digits after the first one place on
    char* q = end;
    int left = digits;
    while (left > 2) {
        const unsigned pair = static_cast<unsigned>(n % 100);
        n /= 100;
        q -= 2;
        q[0] = PAIRS.text[2 * pair];
        q[1] = PAIRS.text[2 * pair + 1];
        left -= 2;
    }
    if (left == 2) {
        const unsigned pair = static_cast<unsigned>(n);
        *--q = PAIRS.text[2 * pair + 1];
        p[0] = PAIRS.text[2 * pair];
    } else {
        p[0] = static_cast<char>('0' + n);
    }
    if (digits == 1) return p + 1;
    p[1] = '.';
    return end;
}

// The common cell of 5 digits (precision 4): n (10^4 <= n < 10^5) as
// d.dddd, without a loop.
char* writeFiveDigits(char* p, uint32_t n) {
    const uint32_t rest = n % 10000;
    p[0] = static_cast<char>('0' + n / 10000);
    p[1] = '.';
    std::memcpy(p + 2, PAIRS.text + 2 * (rest / 100), 2);
    std::memcpy(p + 4, PAIRS.text + 2 * (rest % 100), 2);
    return p + 6;
}

// Steps: width and precision as printf takes them, refused when the text
// could be longer than NUMBER_TEXT_MAX; the sign; inf, nan, zero; the digits and exponent
// (by the shortcut when allowed and it can tell, worked out exactly here or by
// std::to_chars); blanks up to the width.
int formatCell(char* out, double value, int width, bool quick) {
    const long w = width < 0 ? -static_cast<long>(width) : width;  // a negative width is "-" and its size
    const long wanted = static_cast<long>(width) - 8;
    // The longest text: sign, digit, point, precision digits, "e+308".
    if (w > NUMBER_TEXT_MAX || wanted + 8 > NUMBER_TEXT_MAX) return -1;
    const int precision = wanted < 0 ? 6 : static_cast<int>(wanted);

    const bool finite = std::isfinite(value);
    char* p = out;
    *p++ = std::signbit(value) ? '-' : ' ';
    if (!finite) {
        std::memcpy(p, std::isnan(value) ? "nan" : "inf", 3);
        p += 3;
    } else if (value == 0.0) {
        *p++ = '0';
        if (precision > 0) {
            *p++ = '.';
            std::memset(p, '0', static_cast<size_t>(precision));
            p += precision;
        }
        p = writeExponent(p, 0);
    } else {
        uint64_t n = 0;
        int exponent = 0;
        const double a = std::fabs(value);
        const int digits = precision + 1;
        if ((quick && digits <= MAX_QUICK_DIGITS && quickRoundedDecimal(a, digits, n, exponent)) ||
            (digits <= MAX_FAST_DIGITS && roundedDecimal(a, digits, n, exponent))) {
            if (digits == 5)
                p = writeFiveDigits(p, static_cast<uint32_t>(n));
            else if (precision < 9)  // n below 10^9: 32-bit divisions
                p = writeMantissa(p, static_cast<uint32_t>(n), precision + 1);
            else
                p = writeMantissa(p, n, precision + 1);
            p = writeExponent(p, exponent);
        } else {
            const auto r = std::to_chars(p, out + NUMBER_TEXT_MAX, a, std::chars_format::scientific, precision);
            if (r.ec != std::errc()) return -1;
            p = r.ptr;
        }
    }
    char* const end = out + w;
    if (p < end) *p++ = ' ';  // mostly the only blank
    while (p < end) *p++ = ' ';
    return static_cast<int>(p - out);
}

}  // namespace

// The usual cell (width 12, 5 digits) of a normal number goes straight
// through the shortcut; every other cell, and one the shortcut cannot tell,
// through formatCell.
int formatNumber(char* out, double value, int width) {
    uint64_t n = 0;
    int exponent = 0;
    if (width == 12 && quickRoundedDecimal(std::fabs(value), 5, n, exponent)) {
        out[0] = std::signbit(value) ? '-' : ' ';
        char* p = writeExponent(writeFiveDigits(out + 1, static_cast<uint32_t>(n)), exponent);
        if (p < out + 12) *p++ = ' ';
        return static_cast<int>(p - out);
    }
    return formatCell(out, value, width, true);
}

int formatNumberExact(char* out, double value, int width) { return formatCell(out, value, width, false); }

}  // namespace enzolt
