#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace zv::rules {

// 128 bits: a sum of millions of amounts in units of 10^-8 never overflows.
__extension__ typedef __int128 WideInteger;

// An exact decimal number of at most 8 fraction digits, for control totals:
// adding millions of amounts must not lose a grosz.
class Decimal {
public:
    Decimal() = default;
    static Decimal FromInteger(long long value) { return Decimal(static_cast<WideInteger>(value) * kScale); }

    // An xs:decimal lexical value, surrounding white space allowed; nullopt
    // for anything else or more than 8 fraction digits.
    static std::optional<Decimal> Parse(std::string_view text);

    Decimal& operator+=(Decimal other) {
        units_ += other.units_;
        return *this;
    }
    Decimal& operator-=(Decimal other) {
        units_ -= other.units_;
        return *this;
    }
    friend Decimal operator-(Decimal a, Decimal b) { return a -= b; }
    friend bool operator==(Decimal a, Decimal b) { return a.units_ == b.units_; }
    friend bool operator!=(Decimal a, Decimal b) { return a.units_ != b.units_; }
    bool Negative() const { return units_ < 0; }
    bool Positive() const { return units_ > 0; }
    Decimal Abs() const { return Decimal(units_ < 0 ? -units_ : units_); }

    // Polish notation: a decimal comma, at least `minFraction` fraction digits.
    std::string Text(int minFraction = 2) const;

private:
    static constexpr WideInteger kScale = 100000000;
    explicit Decimal(WideInteger units) : units_(units) {}
    WideInteger units_ = 0;
};

}  // namespace zv::rules
