#include "kit/common/shortage_words.h"
#include "kit/show/show_tool.h"
#include "platform/console.h"
#include "platform/host_platform.h"
#include "platform/memory_shortage.h"

namespace {

// Made before every other static object of the program, so that a shortage in their set-up
// ends as any other does.
__attribute__((init_priority(101)))
const quorlith::ShortageGuard SHORTAGE_GUARD({quorlith::SHOW_OUT_OF_MEMORY, false,
                                              quorlith::EXIT_SHORT_OF_MEMORY});

}  // namespace

int main(int argc, char** argv) {
  quorlith::prepare_host_process();
  quorlith::use_unicode_arguments(argc, argv);
  quorlith::KitPlatform platform{quorlith::host_file_system(), quorlith::host_directory_calls(),
                                 quorlith::host_process(), quorlith::host_console()};
  return quorlith::show_tool(platform, quorlith::host_output_console(), argc, argv);
}
