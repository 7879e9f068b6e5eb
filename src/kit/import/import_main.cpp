/*
 * Readies the process, its arguments and the console, then runs the import on the host's platform.
 */
#include "kit/import/import_tool.h"
#include "platform/console.h"
#include "platform/host_platform.h"

int main(int argc, char** argv) {
  quorlith::prepare_host_process();
  quorlith::use_unicode_arguments(argc, argv);
  quorlith::prepare_text_console();
  quorlith::KitPlatform platform{quorlith::host_file_system(), quorlith::host_directory_calls(),
                                 quorlith::host_process(), quorlith::host_console()};
  // Its status becomes the exit code: 0 after a written file, --help or --version.
  return quorlith::import_tool(platform, argc, argv);
}
