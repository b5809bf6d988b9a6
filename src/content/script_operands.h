// The decimal operand codes of the script commands, as one table. A large operand value is a code:
// its hundred-million digit picks a band, and the digits below carry one or two fields (a*10000+b,
// a few with other strides). For every operand coding the table lists the helpers the text writes,
// the band each one stands for and how its arguments become fields. The assembler, disassembler
// and linter read the rows; the interpreter and the spawn code take their band bases from the same
// rows at compile time, so a code is defined in this file only.
#pragma once
#include <cstdint>
#include <string_view>

#include "content/script_format.h"

// Band bases; the game compares operands against them from the top down.
constexpr int32_t kBandStep = 100000000;
constexpr int32_t kBand4 = 4 * kBandStep;
constexpr int32_t kBand5 = 5 * kBandStep;
constexpr int32_t kBand6 = 6 * kBandStep;
constexpr int32_t kBand7 = 7 * kBandStep;
constexpr int32_t kBand8 = 8 * kBandStep;
constexpr int32_t kBand9 = 9 * kBandStep;
constexpr int32_t kOperandTop = INT32_MAX;

// Two special values inside band 9: "reset" (and "free") and the rotation's second one.
constexpr int32_t kOperandReset = 999999999;
constexpr int32_t kOperandFree = kOperandReset - 1;

// Field layout below a band: a in the ten-thousands, b in the units, each 0..9999.
constexpr int32_t kFieldStride = 10000;
constexpr int32_t kFieldMax = 9999;
// Small signed fields: 5000 and above are negative (5000 - field).
constexpr int32_t kSignedBias = 5000;
constexpr int32_t kSignedMax = 4999;
// Fans: a mode digit (0 absolute, 1 relative) in the ten-millions, start 0..999, step 0..9999.
constexpr int32_t kFanModeStride = 10000000;
constexpr int32_t kFanStartMax = 999;
// Random spins: p and q in thousands and units, 500 and above negative.
constexpr int32_t kSpinStride = 1000;
constexpr int32_t kSpinBias = 500;
constexpr int32_t kSpinMax = 499;
// Spin turns: b below 360 turns counter-clockwise, 360 and above clockwise by b - 360.
constexpr int32_t kSpinTurnWrap = 360;
constexpr int32_t kSpinTurnMin = kSpinTurnWrap - kFieldMax;  // -9639
// Relative random directions store lo + 90 and hi + 90.
constexpr int32_t kRelRndOffset = 90;

struct OperandFields {
    int32_t a, b;
};
// The fields of `v` read against `base`, as the game reads them (`v % base`, so values above the
// band fold back into it the way the game folds them).
constexpr OperandFields SplitOperand(int32_t v, int32_t base) {
    const int32_t r = v % base;
    return {r / kFieldStride, r % kFieldStride};
}
constexpr int32_t FromSigned(int32_t field) {
    return field >= kSignedBias ? kSignedBias - field : field;
}
constexpr int32_t FromSpinSigned(int32_t field) {
    return field >= kSpinBias ? kSpinBias - field : field;
}
// The bounds p, q of a random spin read against `base`, signs applied.
constexpr OperandFields SplitSpinOperand(int32_t v, int32_t base) {
    const int32_t r = v % base;
    return {FromSpinSigned(r / kSpinStride), FromSpinSigned(r % kSpinStride)};
}

// How a helper's arguments become the code.
enum class HelperForm : uint8_t {
    kConst,        // no arguments: the band base itself
    kLow,          // (b)
    kHigh,         // (a)
    kPair,         // (a, b)
    kRange,        // (lo, hi) as a, b: a random draw lo..hi; lo ≤ hi
    kRelRange,     // (lo, hi) as a = lo + 90, b = hi + 90: a random draw; lo ≤ hi
    kSwapped,      // (x, y) as a = y, b = x
    kDrawn,        // (lo, hi), a random draw, the pair on one side of zero, read as small signed
    kSignedRange,  // (lo, hi) as small signed a, b: a random draw; lo ≤ hi
    kSignedPair,   // (x, y) as small signed a, b
    kAt,           // (v): v ≥ 0 as b, v < 0 as a = -v
    kAbs,          // (v): 0..99999999 below the base
    kFan,          // (start, step)
    kSpin,         // (a, turn)
    kSpinRange,    // (lo, hi) as spin-signed p, q: a random draw; lo ≤ hi
};

// One helper: on operands of coding `code`, `name(...)` writes a value from `base`; the game reads
// every value of base..last this way (the first row of a coding whose range holds a value is the
// one that reads it, in the order the game tests them).
struct OperandHelper {
    FieldCode code;
    const char* name;
    HelperForm form;
    int32_t base;
    int32_t last;
};

namespace operand_rows {
using C = FieldCode;
using F = HelperForm;
constexpr int32_t kTop = kOperandTop;
// Codings that share a helper list the same row once each, in the order the game tests the codes.
// One array for the whole program: the inline functions below must not see a copy per file.
inline constexpr OperandHelper kRows[] = {
    {C::kMoveWait, "stoptimer", F::kConst, kOperandReset, kOperandReset},

    {C::kMoveVel, "reset", F::kConst, kOperandReset, kOperandReset},
    {C::kMoveVel, "rnd", F::kDrawn, kBand9, kTop},
    {C::kMoveVel, "at", F::kAt, kBand8, kBand9 - 1},

    {C::kMoveSpeed, "reset", F::kConst, kOperandReset, kOperandReset},
    {C::kMoveSpeed, "rnd", F::kDrawn, kBand9, kTop},

    {C::kMoveDir, "free", F::kConst, kOperandReset, kOperandReset},
    {C::kMoveDir, "rnd", F::kDrawn, kBand9, kTop},
    {C::kMoveDir, "aim", F::kSwapped, kBand8, kBand9 - 1},
    {C::kMoveDir, "keep", F::kConst, kBand7, kBand8 - 1},

    {C::kMoveReset, "reset", F::kConst, kOperandReset, kOperandReset},

    {C::kMoveTurn, "reset", F::kConst, kOperandReset, kOperandReset},
    {C::kMoveTurn, "dirfrom", F::kLow, kBand8, kBand9 - 1},

    {C::kMoveScale, "reset", F::kConst, kOperandReset, kOperandReset},
    {C::kMoveScale, "rnd0", F::kConst, kBand9, kBand9},

    {C::kLaunchX, "abs", F::kAbs, kBand9, kTop},
    {C::kLaunchX, "ahead", F::kLow, kBand8, kBand9 - 1},
    {C::kLaunchX, "behind", F::kHigh, kBand8, kBand9 - 1},
    {C::kLaunchX, "rnd", F::kSignedRange, kBand7, kBand8 - 1},

    {C::kLaunchY, "abs", F::kAbs, kBand9, kTop},
    {C::kLaunchY, "orbit", F::kSignedPair, kBand8, kBand9 - 1},
    {C::kLaunchY, "rnd", F::kSignedRange, kBand7, kBand8 - 1},
    {C::kLaunchY, "place", F::kSignedPair, kBand6, kBand7 - 1},

    {C::kLaunchDir, "parent", F::kConst, 0, 0},
    {C::kLaunchDir, "zero", F::kConst, kBand9, kTop},
    {C::kLaunchDir, "rnd", F::kRange, kBand8, kBand9 - 1},
    {C::kLaunchDir, "fan", F::kFan, kBand7, kBand7 + kFanModeStride - 1},
    {C::kLaunchDir, "relfan", F::kFan, kBand7 + kFanModeStride, kBand7 + 2 * kFanModeStride - 1},
    {C::kLaunchDir, "relrnd", F::kRelRange, kBand6, kBand7 - 1},
    {C::kLaunchDir, "fromrot", F::kLow, kBand5, kBand6 - 1},
    {C::kLaunchDir, "aim", F::kSwapped, kBand4, kBand5 - 1},

    {C::kLaunchSpeed, "parent", F::kConst, kBand9, kTop},
    {C::kLaunchSpeed, "rnd", F::kDrawn, kBand8, kBand9 - 1},
    {C::kLaunchSpeed, "step", F::kLow, kBand7, kBand8 - 1},

    {C::kLaunchTimer, "stopturn", F::kLow, kBand9, kTop},
    {C::kLaunchTimer, "aimafter", F::kPair, kBand8, kBand9 - 1},

    {C::kLookRotation, "reset", F::kConst, kOperandReset, kOperandReset},
    {C::kLookRotation, "free", F::kConst, kOperandFree, kOperandFree},
    {C::kLookRotation, "rotmode", F::kLow, kBand9, kTop},
    {C::kLookRotation, "spin", F::kSpin, kBand8, kBand9 - 1},
    {C::kLookRotation, "spinrnd", F::kSpinRange, kBand7, kBand8 - 1},
};
}  // namespace operand_rows

constexpr const OperandHelper* OperandHelpersBegin() {
    return operand_rows::kRows;
}
constexpr const OperandHelper* OperandHelpersEnd() {
    return operand_rows::kRows + sizeof operand_rows::kRows / sizeof operand_rows::kRows[0];
}

// The row of helper `name` on coding `code`; null when there is none. Names are lower case.
constexpr const OperandHelper* FindOperandHelper(FieldCode code, std::string_view name) {
    for (const OperandHelper* h = OperandHelpersBegin(); h != OperandHelpersEnd(); ++h)
        if (h->code == code && name == h->name) return h;
    return nullptr;
}

// The row that reads `value` on coding `code` in the game; null when the value is a plain number.
constexpr const OperandHelper* OperandHelperFor(FieldCode code, int32_t value) {
    for (const OperandHelper* h = OperandHelpersBegin(); h != OperandHelpersEnd(); ++h)
        if (h->code == code && value >= h->base && value <= h->last) return h;
    return nullptr;
}

// The code base of a helper, for the game's decoders: resolved while compiling, so an unknown
// name does not build.
consteval int32_t OperandBase(FieldCode code, std::string_view name) {
    // By element, not by pointer: a sanitizer build cannot compare a global's address while compiling.
    for (const OperandHelper& h : operand_rows::kRows)
        if (h.code == code && name == h.name) return h.base;
    throw "no such operand helper";
}

// True, with the bounds the game draws between, when `h` reads `value` as a random draw.
constexpr bool OperandDrawBounds(const OperandHelper& h, int32_t value, int32_t* lo, int32_t* hi) {
    const OperandFields f = SplitOperand(value, h.base == 0 ? 1 : h.base);
    switch (h.form) {
        case HelperForm::kRange:
        case HelperForm::kRelRange:
        case HelperForm::kDrawn:
            // The draw is on the stored fields; the sign is applied to what it gives.
            *lo = f.a, *hi = f.b;
            return true;
        case HelperForm::kSignedRange:
            *lo = FromSigned(f.a), *hi = FromSigned(f.b);
            return true;
        case HelperForm::kSpinRange: {
            const OperandFields s = SplitSpinOperand(value, h.base);
            *lo = s.a, *hi = s.b;
            return true;
        }
        default:
            return false;
    }
}
