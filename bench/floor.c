/* The floor of a run: the system calls that the rules of a run prescribe, made as cheaply as C
   can make them, and nothing else. Banner lines on the console; the configuration read and
   closed; then for each generator of the run mode its opens in order, one 128-byte read per
   block with the position set before each refill, one write per non-empty piece and per line
   end, the clock of the draw, and its closes. Between the calls it does only what a run cannot
   do without: memchr finds the first 0x1A of each block once and the CR of each line, and the
   bytes of a line are copied only where the line is written again or read as a number; the
   lines skipped on the way to the entry are measured, not kept. It draws the entry as the
   program does, so both read exactly as far. Written for valid boards only: it checks nothing.
   Build: cc -O2 -o floor floor.c */
#define _GNU_SOURCE /* O_PATH */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { BLOCK = 128, LONGEST = 32750 };
struct reader {
  int fd;
  unsigned char block[BLOCK];
  size_t length; /* the bytes of the block up to its first 0x1A */
  size_t at;
  int ended; /* no refill once the data has ended or a 0x1A was met */
  off_t offset;
};
/* The last line read: its length, its first byte, and its bytes when they were kept. */
static char line[LONGEST + 1], header[LONGEST + 1], frame[LONGEST + 1];
static size_t size, header_size, frame_size;
static int first;
static off_t written;

static void fill(struct reader* r) {
  ssize_t got = read(r->fd, r->block, BLOCK);
  size_t n = got > 0 ? (size_t)got : 0;
  const unsigned char* end = memchr(r->block, 0x1a, n);
  r->length = end ? (size_t)(end - r->block) : n;
  r->at = 0;
  r->ended = n == 0 || end != 0;
}
/* A board file opened as a run must open it: looked at under the directory's descriptor
   without following a link, then opened without following one and held to what was looked
   at, so that no link of another account is followed and no FIFO or device is opened; a
   missing display file is created in the same directory. */
static int open_board(const char* name, int flags) {
  struct stat seen, opened;
  int directory = openat(AT_FDCWD, ".", O_PATH | O_CLOEXEC | O_DIRECTORY);
  int node = openat(directory, name, O_PATH | O_CLOEXEC | O_NOFOLLOW);
  flags |= O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (node >= 0)
    fstat(node, &seen);
  int fd = node >= 0 ? openat(directory, name, flags)
                     : openat(directory, name, flags | O_CREAT | O_EXCL, 0666);
  fstat(fd, &opened);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (node >= 0)
    close(node);
  close(directory);
  return fd;
}
static void open_reader(struct reader* r, const char* name) {
  r->fd = open_board(name, O_RDONLY);
  r->offset = 0;
  fill(r);
}
/* 1 when the block has a byte to take, refilling it once it is used up. */
static int more(struct reader* r) {
  if (r->at < r->length)
    return 1;
  if (r->ended)
    return 0;
  r->offset += (off_t)r->length;
  lseek(r->fd, r->offset, SEEK_SET);
  fill(r);
  return r->at < r->length;
}
static int read_line(struct reader* r, int keep) { /* 0 when nothing is left */
  for (size = 0; more(r);) {
    const unsigned char* start = r->block + r->at;
    size_t left = r->length - r->at;
    const unsigned char* cr = memchr(start, '\r', left);
    size_t n = cr ? (size_t)(cr - start) : left;
    if (n > 0 && size == 0)
      first = start[0];
    if (keep && n > 0) {
      size_t room = size < LONGEST ? LONGEST - size : 0;
      memcpy(line + size, start, n < room ? n : room);
    }
    size += n, r->at += n;
    if (cr) {
      r->at++;
      if (more(r) && r->block[r->at] == '\n')
        r->at++;
      return 1;
    }
  }
  if (size > LONGEST)
    size = LONGEST;
  return size > 0;
}
static int separator(void) {
  return size == 1 && first == '*';
}
static void put(int fd, const char* text, size_t n) {
  if (n > 0)
    written += write(fd, text, n);
}
static void write_line(int fd, const char* code, const char* text, size_t n) {
  put(fd, code, strlen(code)), put(fd, text, n), put(fd, "\r\n", 2);
}
static float draw(float count) { /* the clock-seeded draw of the program */
  struct timespec now;
  struct tm local;
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &local);
  unsigned long long s =
      (unsigned long long)(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  unsigned long long ticks = s * 1193180 / 65536 + ((s * 1193180 % 65536) * 1000000000ULL +
                                                    (unsigned long long)now.tv_nsec * 1193180) /
                                                       65536000000000ULL;
  float seconds = (float)((double)ticks * 0.05492549321979919);
  unsigned state;
  memcpy(&state, &seconds, sizeof state);
  state = state * 134775813u + 1;
  return (float)(unsigned long long)((double)(state >> 1) / 2147483648.0 * count) + 1;
}

static const char* NAMES[] = {"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"};
static const char* CODES[][5] = {/* clear line, header, frame, text, closing code */
                                 {"\x1b[40m\x1b[2J", "\x1b[1;33m", "\x1b[0;34m", "\x1b[0;1m", 0},
                                 {0, "", "", "", 0},
                                 {0, "", "", "", 0},
                                 {0, "|14", "|01", "|15", "%PA"}};

static void generator(int kind) {
  struct reader fortunes, configuration, banner_template;
  open_reader(&fortunes, "fortunes.dat");
  if (kind == 2) /* the template is refused, if at all, before the banner is emptied */
    close(open_board("info.bbs", O_RDONLY));
  int out = open_board(NAMES[kind], O_WRONLY);
  ftruncate(out, written = 0);
  open_reader(&configuration, "vpq.txt");
  if (kind == 2)
    open_reader(&banner_template, "info.bbs");
  read_line(&configuration, 0);
  read_line(&fortunes, 1);
  line[size] = 0;
  float entry = draw((float)strtol(line, 0, 10)), separators = 0;
  if (kind == 0)
    write_line(out, "", CODES[0][0], strlen(CODES[0][0]));
  while (kind == 2 && read_line(&banner_template, 1) && !separator())
    write_line(out, "", line, size);
  read_line(&configuration, 1), memcpy(header, line, header_size = size);
  if (kind == 3)
    write_line(out, "", "%CL", 3);
  write_line(out, CODES[kind][1], header, header_size);
  read_line(&configuration, 1), memcpy(frame, line, frame_size = size);
  write_line(out, CODES[kind][2], frame, frame_size);
  for (int found = 1; found && separators != entry;)
    found = read_line(&fortunes, 0), separators += found && separator();
  read_line(&fortunes, 0);
  while (read_line(&fortunes, 1) && !separator())
    write_line(out, CODES[kind][3], line, size);
  write_line(out, CODES[kind][2], frame, frame_size);
  if (CODES[kind][4])
    write_line(out, "", CODES[kind][4], 3);
  close(fortunes.fd);
  ftruncate(out, written), close(out);
  close(configuration.fd);
  if (kind == 2)
    close(banner_template.fd);
}

int main(void) {
  static const char* BANNER[] = {"Quorlith version 1.0\n",
                                 "Nimbrel software release #1\n",
                                 "(C) 1994 Nimbrel Software. All rights reserved.\n",
                                 "For support, contact Orrin Vale\n",
                                 "by e-mail at orrin.vale@nimbrel.example\n",
                                 "         &                   \n",
                                 "Nimbrel Support BBS, (555) 014-2296\n"};
  for (int i = 0; i < 7; ++i)
    write(2, BANNER[i], strlen(BANNER[i]));
  struct reader configuration;
  open_reader(&configuration, "vpq.txt");
  read_line(&configuration, 1);
  close(configuration.fd);
  int mode = size > 0 ? line[0] - '0' : 0;
  for (int kind = 0; kind < 4; ++kind)
    if (mode == 1 || mode == kind + 2)
      generator(kind);
  return 0;
}
