// The DOS program keeps nothing aside for a shortage: its start-up has already held the memory
// grant against what the program needs ("Program too big"), and a free store that runs dry
// later raises error 7 at the place that asked, with no exception object to make.
#include "platform/memory_shortage.h"

void quorlith::prepare_for_memory_shortage(const ShortageEnd& /*end*/) {}
