/* Times commands in alternation: one run of each in turn, round after round, so that whatever
   else the machine is doing falls on all of them alike. Each run is started directly (no
   shell), in the current directory, its output to /dev/null; its wall time is taken from the
   spawn to the end of the wait, its processor time (user and system) and peak resident memory
   from wait4. On a loaded machine the processor time holds where the wall time does not: a run
   that waits for a core spends no processor time waiting.
     alternate [-s] ROUNDS WARMUP COMMAND...   each COMMAND one word list, split at spaces
   A run that fails ends the timing, unless -s is given: then any exit status is taken, as
   that of a check that reports a failing board.
   Prints one line per command: its label (the first word's file name); the minimum, median and
   maximum wall time in ms; the median processor time in ms; the median peak in KiB; and, for
   every command after the first, the minimum, median and maximum of its wall time over the
   first command's in the same round, then the same of its processor time.
   Build: cc -O2 -o alternate alternate.c */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { MOST_WORDS = 64 }; /* the import of 43 collections takes 47 */
struct command {
  char* words[MOST_WORDS + 1];
  double* ms;        /* by round: wall time */
  double* cpu;       /* by round: processor time */
  long* kib;         /* by round */
  double* ratio;     /* by round: ms over the first command's ms of that round */
  double* cpu_ratio; /* by round: the same of the processor time */
};

static void split(char* text, struct command* c) {
  int n = 0;
  for (char* word = strtok(text, " "); word && n < MOST_WORDS; word = strtok(0, " "))
    c->words[n++] = word;
  c->words[n] = 0;
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static double seconds_ms(struct timeval t) {
  return (double)t.tv_sec * 1e3 + (double)t.tv_usec / 1e3;
}

static int any_status = 0;

static void run(const struct command* c, double* ms, double* cpu, long* kib) {
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  double start = now_ms();
  pid_t pid;
  if (posix_spawnp(&pid, c->words[0], &quiet, 0, c->words, environ) != 0) {
    fprintf(stderr, "cannot start %s\n", c->words[0]);
    exit(1);
  }
  int status;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  *ms = now_ms() - start;
  *cpu = seconds_ms(usage.ru_utime) + seconds_ms(usage.ru_stime);
  *kib = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&quiet);
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !any_status)) {
    fprintf(stderr, "%s failed\n", c->words[0]);
    exit(1);
  }
}

static int by_double(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}
static int by_long(const void* a, const void* b) {
  long x = *(const long*)a, y = *(const long*)b;
  return (x > y) - (x < y);
}
static double median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, by_double);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "-s") == 0) {
    any_status = 1;
    ++argv;
    --argc;
  }
  if (argc < 4) {
    fprintf(stderr, "usage: alternate [-s] ROUNDS WARMUP COMMAND...\n");
    return 2;
  }
  int rounds = atoi(argv[1]), warmup = atoi(argv[2]), count = argc - 3;
  if (rounds < 1 || warmup < 0) {
    fprintf(stderr, "alternate: ROUNDS must be at least 1, WARMUP at least 0\n");
    return 2;
  }
  struct command* commands = calloc((size_t)count, sizeof *commands);
  for (int i = 0; i < count; ++i) {
    split(argv[i + 3], &commands[i]);
    commands[i].ms = malloc((size_t)rounds * sizeof(double));
    commands[i].kib = malloc((size_t)rounds * sizeof(long));
    commands[i].cpu = malloc((size_t)rounds * sizeof(double));
    commands[i].ratio = malloc((size_t)rounds * sizeof(double));
    commands[i].cpu_ratio = malloc((size_t)rounds * sizeof(double));
  }
  double ignored_ms, ignored_cpu;
  long ignored_kib;
  for (int round = 0; round < warmup; ++round)
    for (int i = 0; i < count; ++i)
      run(&commands[i], &ignored_ms, &ignored_cpu, &ignored_kib);
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i < count; ++i)
      run(&commands[i], &commands[i].ms[round], &commands[i].cpu[round], &commands[i].kib[round]);
  /* The ratios pair the runs of one round, so they are taken before any sorting. */
  for (int i = 0; i < count; ++i)
    for (int round = 0; round < rounds; ++round)
      commands[i].ratio[round] = commands[i].ms[round] / commands[0].ms[round],
      commands[i].cpu_ratio[round] = commands[i].cpu[round] / commands[0].cpu[round];
  for (int i = 0; i < count; ++i) {
    struct command* c = &commands[i];
    const char* label = strrchr(c->words[0], '/') ? strrchr(c->words[0], '/') + 1 : c->words[0];
    double mid = median(c->ms, rounds), mid_cpu = median(c->cpu, rounds);
    qsort(c->kib, (size_t)rounds, sizeof *c->kib, by_long);
    printf("%s %.3f %.3f %.3f %.3f %ld", label, c->ms[0], mid, c->ms[rounds - 1], mid_cpu,
           c->kib[rounds / 2]);
    if (i > 0) {
      double mid_ratio = median(c->ratio, rounds), mid_cpu_ratio = median(c->cpu_ratio, rounds);
      printf(" %.3f %.3f %.3f %.3f %.3f %.3f", c->ratio[0], mid_ratio, c->ratio[rounds - 1],
             c->cpu_ratio[0], mid_cpu_ratio, c->cpu_ratio[rounds - 1]);
    }
    printf("\n");
  }
  return 0;
}
