// The PC timer as the board's draw sees it: the rate of its ticks and the count of a day.
// Apart from board.h so that the Windows files of the platform, which include <windows.h>,
// can read it: several of board.h's error names are macros there.
#pragma once

#include <cstdint>

namespace quorlith {

// Ticks of the PC timer: TIMER_HZ / TIMER_DIVISOR a second, counted from 0 at midnight.
inline constexpr std::uint64_t TIMER_HZ = 1193180;
inline constexpr std::uint64_t TIMER_DIVISOR = 65536;
inline constexpr std::uint32_t DAY_SECONDS = 86400;
// The count wraps to 0 when a whole day's ticks are in: ticks run from 0 to TICKS_PER_DAY - 1.
inline constexpr std::uint32_t TICKS_PER_DAY =
    static_cast<std::uint32_t>(std::uint64_t{DAY_SECONDS} * TIMER_HZ / TIMER_DIVISOR);

}  // namespace quorlith
