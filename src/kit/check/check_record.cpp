/*
 * Judges findings as they are added: the severity is fixed from the run modes selected at that
 * moment, so a change to selected must come before the findings it should affect.
 */
#include "kit/check/check_record.h"

#include <utility>

namespace quorlith {

Stage Check::first_generator_stage() const {
  for (const DisplayFile& display : DISPLAY_FILES) {
    if (affects(run_modes_writing(display))) {
      return stage_of(display);
    }
  }
  return stage_of(DISPLAY_FILES.front());
}

Severity Check::severity_of(const Finding& finding) const {
  bool fails = false;
  if (finding.kind == Kind::run_mode_out_of_range ||
      finding.kind == Kind::directory_open_to_others) {
    fails = true;
  } else if (const auto* draw = std::get_if<found::Draw>(&finding.values)) {
    fails = !draw->failing.empty() && affects(GENERATOR_RUN_MODES);
  } else if (const std::optional<RunEnd> end = run_end_of(finding)) {
    fails = affects(end->modes);
  }
  return fails ? Severity::fails : Severity::warns;
}

Finding& Check::add(Finding finding) {
  finding.severity = severity_of(finding);
  findings.push_back(std::move(finding));
  // The reference holds only until the next add, which may reallocate findings.
  return findings.back();
}

}  // namespace quorlith
