/*
 * Turns the constant STEPS table into lookups at run time. all_places expands each step into one
 * place per stage that has it, and find_place searches that list, which it builds on its first
 * call and keeps.
 */
#include "program/locations.h"

#include <algorithm>

namespace quorlith {

std::vector<std::uint32_t> ErrorSet::numbers() const {
  std::vector<std::uint32_t> list;
  for (std::uint32_t number = 1; number < 256; ++number) {
    if (has(number)) {
      list.push_back(number);
    }
  }
  return list;
}

std::vector<Place> all_places() {
  std::vector<Place> places;
  for (const StepInfo& info : STEPS) {
    for (std::uint32_t stage = 1; stage <= static_cast<std::uint32_t>(LAST_STAGE); ++stage) {
      if ((info.stages & (StageSet{1} << stage)) == 0) {
        continue;
      }
      const std::uint32_t number = at(static_cast<Stage>(stage), info.step).number;
      const DisplayFile* display = display_of(static_cast<Stage>(stage));
      const std::string_view file = !info.file.empty()   ? info.file
                                    : display != nullptr ? display->name
                                                         : std::string_view();
      // The address points into STEPS itself, as `info` is a reference, so it outlives the list.
      places.push_back(Place{number, file, &info});
    }
  }
  // STEPS is not in number order, and find_place's binary search needs it.
  std::sort(places.begin(), places.end(),
            [](const Place& a, const Place& b) { return a.number < b.number; });
  return places;
}

const Place* find_place(std::uint32_t number) {
  static const std::vector<Place> places = all_places();
  const auto found = std::lower_bound(
      places.begin(), places.end(), number,
      [](const Place& place, std::uint32_t wanted) { return place.number < wanted; });
  // lower_bound may land on the next higher number, so equality is checked.
  return found != places.end() && found->number == number ? &*found : nullptr;
}

}  // namespace quorlith
