#include "reports/log_record.h"

namespace cw {

// gain = (1 + a*25/128) * (1 + b*25/1728), since each setting step is 100000/256 against bases of 2000
// and 27000. Times 100 that is 25*(128+25a)*(1728+25b) / 55296: integer arithmetic makes the
// halves-to-even rounding exact instead of depending on how a double lands near .5.
double sensorGain(std::uint8_t setting1, std::uint8_t setting2)
{
    const std::uint64_t numerator = 25ull * (128ull + 25ull * setting1) * (1728ull + 25ull * setting2);
    const std::uint64_t denominator = 55296;
    std::uint64_t hundredths = numerator / denominator;
    const std::uint64_t rest = numerator % denominator;
    if (2 * rest > denominator || (2 * rest == denominator && (hundredths & 1) != 0))
        ++hundredths;
    return static_cast<double>(hundredths) / 100.0;
}

} // namespace cw
