/* A study in the long format for the benchmarks (scripts/bench.sh,
   scripts/bench_long.sh): N subjects x n stimuli as concatenated
   response-time logs, one header per subject, one row per judgement. Each
   subject has preferences of its own around a common order, judges the
   pairs in a shuffled order, each shown either way round. The same
   arguments give the same bytes.

     cc -O2 -o long_study scripts/long_study.c -lm && ./long_study N n >study.csv */
#include <stdio.h>
#include <stdlib.h>
#include <math.h>

static unsigned long long state = 88172645463325252ULL;
static unsigned long long next(void) {
  state ^= state << 13; state ^= state >> 7; state ^= state << 17;
  return state;
}
static double uniform(void) { return (next() >> 11) * (1.0 / 9007199254740992.0); }

int main(int argc, char** argv) {
  const long subjects = atol(argv[1]);
  const int n = atoi(argv[2]);
  static char buffer[1 << 20];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  int pairs[190][2], p = 0;
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j) { pairs[p][0] = i; pairs[p][1] = j; ++p; }
  double taste[20];
  for (long s = 1; s <= subjects; ++s) {
    printf("subject,trial,left,right,left_label,right_label,choice,rt_ms,seed\n");
    const double lean = uniform() - 0.5;  /* a second dimension: some like the middle */
    for (int i = 0; i < n; ++i)
      taste[i] = (n - i) * 0.3 + lean * 4.0 * fabs(i - n / 2.0) / n + (uniform() - 0.5) * 2.0;
    for (int k = p - 1; k > 0; --k) {
      int m = (int)(next() % (unsigned long long)(k + 1));
      int a = pairs[k][0], b = pairs[k][1];
      pairs[k][0] = pairs[m][0]; pairs[k][1] = pairs[m][1]; pairs[m][0] = a; pairs[m][1] = b;
    }
    for (int k = 0; k < p; ++k) {
      int left = pairs[k][0], right = pairs[k][1];
      if (next() & 1) { int t = left; left = right; right = t; }
      const double edge = taste[left - 1] - taste[right - 1] + (uniform() - 0.5);
      const unsigned rt = 400 + (unsigned)(next() % 2000000);
      printf("S%06ld,%d,%d,%d,item%02d,item%02d,%s,%u.%03u,%ld\n", s, k + 1, left, right, left, right,
             edge >= 0 ? "left" : "right", rt / 1000, rt % 1000, s);
    }
  }
  return 0;
}
