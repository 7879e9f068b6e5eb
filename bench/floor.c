/* The floor of a run: the system calls that the rules of a run prescribe, and nothing else.
   Banner lines on the console; the configuration read and closed; then for each generator of
   the run mode its opens in order, one 128-byte read per block with the position set before
   each refill, one write per non-empty piece and per line end, the clock of the draw, and
   its closes. It draws the entry as the program does, so both read exactly as far. Written
   for valid boards only: it checks nothing. Build: cc -O2 -o floor floor.c */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { BLOCK = 128, LONGEST = 32750 };
struct reader {
  int fd;
  unsigned char block[BLOCK];
  long length, at;
  off_t offset;
};
static char line[LONGEST + 1], header[LONGEST + 1], frame[LONGEST + 1];
static size_t size, header_size, frame_size;
static off_t written;

static void open_reader(struct reader* r, const char* name) {
  r->fd = open(name, O_RDONLY);
  r->length = read(r->fd, r->block, BLOCK), r->at = 0, r->offset = 0;
}
static int peek(struct reader* r) { /* the next byte, -1 at the end of the data */
  if (r->at == r->length) {
    if (r->length == 0)
      return -1;
    r->offset += r->length;
    lseek(r->fd, r->offset, SEEK_SET);
    r->length = read(r->fd, r->block, BLOCK), r->at = 0;
    if (r->length <= 0)
      return r->length = 0, -1;
  }
  return r->block[r->at];
}
static int read_line(struct reader* r) { /* 0 when nothing is left */
  int c;
  for (size = 0; (c = peek(r)) >= 0 && c != 0x1a;) {
    r->at++;
    if (c == '\r') {
      if (peek(r) == '\n')
        r->at++;
      return 1;
    }
    if (size < LONGEST)
      line[size++] = (char)c;
  }
  return size > 0;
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
  int out = open(NAMES[kind], O_WRONLY);
  if (out < 0)
    out = open(NAMES[kind], O_WRONLY | O_CREAT, 0666);
  ftruncate(out, written = 0);
  open_reader(&configuration, "vpq.txt");
  if (kind == 2)
    open_reader(&banner_template, "info.bbs");
  read_line(&configuration);
  read_line(&fortunes);
  line[size] = 0;
  float entry = draw((float)strtol(line, 0, 10)), separators = 0;
  if (kind == 0)
    write_line(out, "", CODES[0][0], strlen(CODES[0][0]));
  while (kind == 2 && read_line(&banner_template) && !(size == 1 && line[0] == '*'))
    write_line(out, "", line, size);
  read_line(&configuration), memcpy(header, line, header_size = size);
  if (kind == 3)
    write_line(out, "", "%CL", 3);
  write_line(out, CODES[kind][1], header, header_size);
  read_line(&configuration), memcpy(frame, line, frame_size = size);
  write_line(out, CODES[kind][2], frame, frame_size);
  for (int more = 1; more && separators != entry;)
    more = read_line(&fortunes), separators += more && size == 1 && line[0] == '*';
  read_line(&fortunes);
  while (read_line(&fortunes) && !(size == 1 && line[0] == '*'))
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
  read_line(&configuration);
  close(configuration.fd);
  int mode = size > 0 ? line[0] - '0' : 0;
  for (int kind = 0; kind < 4; ++kind)
    if (mode == 1 || mode == kind + 2)
      generator(kind);
  return 0;
}
