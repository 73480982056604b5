/* The countdown of countdown.asm written directly in C: what tarvel-run is measured against.
   The registers, the flags, the statistics counters and the line count live in memory as the
   interpreter keeps them (volatile, so the compiler cannot fold the loops away). */
#include <stdint.h>
#include <stdio.h>
#include <time.h>

static volatile int64_t A, B, C;
static volatile uint8_t Z, CF;
static volatile int64_t nMov, nSub, nJnz, n255, n1, lab1, lab2, lab3, lines;

#define SUB1(r)                                                                                 \
  do {                                                                                          \
    int64_t v = (r) - 1;                                                                        \
    CF = v < 0;                                                                                 \
    if (v < 0) v += 256;                                                                        \
    Z = v == 0;                                                                                 \
    (r) = v;                                                                                    \
    nSub++;                                                                                     \
    n1++;                                                                                       \
    lines++;                                                                                    \
  } while (0)

int main(void) {
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  C = 255; nMov++; n255++; lines++;
l1:
  B = 255; nMov++; n255++; lines++;
l2:
  A = 255; nMov++; n255++; lines++;
l3:
  SUB1(A);
  lab3++; nJnz++; lines++;
  if (!Z) goto l3;
  SUB1(B);
  lab2++; nJnz++; lines++;
  if (!Z) goto l2;
  SUB1(C);
  lab1++; nJnz++; lines++;
  if (!Z) goto l1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  printf("%lld %.6f\n", (long long)lines,
         (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9);
  return 0;
}
