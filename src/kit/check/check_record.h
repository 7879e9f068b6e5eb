// The record of a check under way: the file system it reads, the run modes a run may be in,
// the account judged, and the findings so far, each judged as it is added.
#pragma once

#include <optional>
#include <vector>

#include "kit/check/check_findings.h"
#include "platform/platform.h"
#include "program/locations.h"

namespace quorlith {

struct Check {
  FileSystem& fs;
  // The run modes that a run may be in. While the run mode is unknown, or the run stops at
  // the configuration message, every run mode that calls a generator counts: it is what a
  // fixed "vpq.txt" will run.
  RunModes selected = GENERATOR_RUN_MODES;
  std::vector<Finding> findings;
  // The account whose runs are judged: which links a run may follow and who else can write
  // the board's directory. Unknown on a file system without accounts, where every link counts
  // as the run's own. It is the account the check runs as, or the one --user names.
  std::optional<Account> user;
  // True when `user`'s permissions are judged by the files' owners, groups and bits (--user:
  // a check by root passes every bit); false to take what the file system's own calls allow
  // the process.
  bool judged_by_bits = false;

  bool affects(RunModes modes) const { return (selected & modes) != 0; }
  // The stage of the first generator that a run calls, where a failure of the files every
  // generator reads shows; the ANSI stage while the run mode is unknown.
  Stage first_generator_stage() const;
  // Whether `finding` fails a run of the run modes selected, by what its kind says: a run
  // mode out of range stops every run at the configuration message, a directory open to
  // others fails the board whatever the run mode, the count's draw fails when a drawn entry
  // ends a run, and any other finding with a run end fails when its run modes are selected.
  Severity severity_of(const Finding& finding) const;
  // The one way a finding joins the check: judged by severity_of.
  Finding& add(Finding finding);
};

}  // namespace quorlith
