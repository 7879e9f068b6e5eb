# Micro-benchmarks of the line reader and the draw, built when Google Benchmark is installed;
# bench/run.sh runs them beside the whole-program figures.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(quorlith_micro_bench ${PROJECT_SOURCE_DIR}/bench/micro_bench.cpp)
  target_link_libraries(quorlith_micro_bench PRIVATE quorlith_program benchmark::benchmark)
endif()
