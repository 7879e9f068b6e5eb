#include "kit/check/check_findings.h"

#include <algorithm>

namespace quorlith {

std::optional<RunEnd> run_end_of(const Finding& finding) {
  return std::visit(
      [](const auto& values) -> std::optional<RunEnd> {
        if constexpr (requires { values.end; }) {
          return values.end;
        } else {
          return std::nullopt;
        }
      },
      finding.values);
}

int check_status(const std::vector<Finding>& findings) {
  // A directory that other accounts may write fails the board without failing a run: the
  // runs work today, but anyone who may write there can swap the screens or the fortunes.
  const auto unsafe = [](const Finding& finding) {
    return finding.kind == Kind::directory_open_to_others;
  };
  const auto fails = [&unsafe](const Finding& finding) {
    return finding.severity == Severity::fails && !unsafe(finding);
  };
  if (std::any_of(findings.begin(), findings.end(), fails)) {
    return CHECK_RUN_FAILS;
  }
  return std::any_of(findings.begin(), findings.end(), unsafe) ? CHECK_BOARD_UNSAFE : 0;
}

}  // namespace quorlith
